/*
 * Builds dialing records byte by byte and puts them in the global directory table that the tests
 * then read back. FillDirectory always clears the old entries first, and the table counts from 1,
 * so the readers run from 1 to Count inclusive.
 */
#include "support/directory_fixture.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace testing_support {

namespace {

// Copies what fits and fills the rest with NUL: "BBS 1" in a 25-byte field is 5 bytes of text and
// 20 NULs. The field must lie within the record.
void PutField(editor::DialEntry& entry, std::size_t offset, std::size_t size,
              std::string_view bytes) {
  const std::size_t n = std::min(size, bytes.size());
  std::memcpy(entry.Bytes.data() + offset, bytes.data(), n);
  std::fill(entry.Bytes.begin() + static_cast<std::ptrdiff_t>(offset + n),
            entry.Bytes.begin() + static_cast<std::ptrdiff_t>(offset + size), std::uint8_t{0});
}

}  // namespace

editor::DialEntry MakeEntry(const EntryFields& fields) {
  // Bytes 42 to 57, between the number and the date, are among these.
  editor::DialEntry entry{};  // every byte no field covers is NUL
  PutField(entry, 0, 25, fields.Name);
  PutField(entry, 25, 17, fields.Number);
  PutField(entry, 58, 6, fields.LastOn);
  // The count is stored low byte first: 300 becomes 0x2C, 0x01.
  entry.Bytes[64] = static_cast<std::uint8_t>(fields.TimesCalled & 0xFF);
  entry.Bytes[65] = static_cast<std::uint8_t>(fields.TimesCalled >> 8);
  return entry;
}

void FillDirectory(const std::vector<EntryFields>& entries) {
  ClearDirectory();
  // Entries past MaxEntries are dropped silently.
  const std::size_t n = std::min<std::size_t>(entries.size(), editor::MaxEntries);
  if (n == 0) return;
  const std::span<editor::DialEntry> records = editor::NewRecords(static_cast<int>(n));
  for (std::size_t i = 0; i < n; ++i) records[i] = MakeEntry(entries[i]);
}

// With n = 3 the call counts are 2, 1, 0, so ordering by calls is the reverse of ordering by
// number, lowest first.
void FillNumberedDirectory(int n) {
  std::vector<EntryFields> all;
  for (int i = 1; i <= n; ++i) {
    char number[18];
    std::snprintf(number, sizeof number, "555-%04d", i);
    all.push_back({"BBS " + std::to_string(i), number, "010192",
                     static_cast<std::uint16_t>(n - i)});
  }
  FillDirectory(all);
}

void ClearDirectory() { editor::FreeEntries(); }

std::vector<std::string> NamesInOrder() {
  std::vector<std::string> names;
  for (int i = 1; i <= editor::Directory.Count; ++i)
    names.emplace_back(editor::Directory.Entries[i]->Name());
  return names;
}

std::vector<const editor::DialEntry*> RecordsInOrder() {
  std::vector<const editor::DialEntry*> records;
  for (int i = 1; i <= editor::Directory.Count; ++i)
    records.push_back(editor::Directory.Entries[i]);
  return records;
}

}  // namespace testing_support
