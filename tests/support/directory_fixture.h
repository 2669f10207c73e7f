// Builds the in-memory dialing directory for tests without a file: records made from
// name, number, last-on date and call count, placed in Directory.Entries[1..Count].
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "editor/directory_file.h"

namespace testing_support {

// The fields of one record as stored. Each text is taken byte for byte (NUL bytes
// included) and filled with NUL bytes to the field's size, or cut to it.
struct EntryFields {
  std::string Name;
  std::string Number;
  std::string LastOn;  // six characters MMDDYY; empty gives six NULs
  std::uint16_t TimesCalled = 0;
};

editor::DialEntry MakeEntry(const EntryFields& fields);

// Replaces the directory's entries with these, in this order, in a block of their
// own as the load makes it, and sets Count.
void FillDirectory(const std::vector<EntryFields>& entries);
// N entries named "BBS 1" to "BBS N", numbers "555-0001"..., each called N - i times.
void FillNumberedDirectory(int n);
// Releases every record and sets Count 0.
void ClearDirectory();

// The Name fields (all 25 bytes) of Entries[1..Count], in table order.
std::vector<std::string> NamesInOrder();
// The records' addresses in table order: sorting exchanges references only.
std::vector<const editor::DialEntry*> RecordsInOrder();

// Empties the directory before and after each test that uses it.
class DirectoryScope {
 public:
  DirectoryScope() { ClearDirectory(); }
  ~DirectoryScope() { ClearDirectory(); }
  DirectoryScope(const DirectoryScope&) = delete;
  DirectoryScope& operator=(const DirectoryScope&) = delete;
};

}  // namespace testing_support
