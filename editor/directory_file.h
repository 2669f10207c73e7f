// The dialing directory file "TELIX.FON": a 64-byte header and 86-byte entries.
// The editor only re-orders entries: records are read once, never moved or changed,
// and written back in the new order behind a backup copy.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "editor/directory_layout.h"
#include "tui/host.h"

namespace editor {

// The header, held exactly as read; only EntryCount (signed 16-bit at offset 6) means
// anything here.
struct DialHeader {
  std::array<std::uint8_t, HeaderSize> Bytes{};
  std::int16_t EntryCount() const {
    return static_cast<std::int16_t>(Bytes[6] | (Bytes[7] << 8));
  }
};

// One entry as stored; the bytes the editor does not use are carried unchanged.
// Not cleared when made (DialEntry{} is): the load reads every byte of its records.
struct DialEntry {
  std::array<std::uint8_t, EntrySize> Bytes;

  std::string_view Name() const { return Field(0, 25); }      // BBS name
  std::string_view Number() const { return Field(25, 17); }   // phone number
  std::string_view LastOn() const { return Field(58, 6); }    // MMDDYY, or blank
  std::uint16_t TimesCalled() const {
    return static_cast<std::uint16_t>(Bytes[64] | (Bytes[65] << 8));
  }

 private:
  std::string_view Field(std::size_t offset, std::size_t size) const {
    return {reinterpret_cast<const char*>(Bytes.data()) + offset, size};
  }
};

// Entries[1..Count] refer, in display order, to the records of one block that the
// table owns, allocated once at the load; every re-ordering exchanges references and
// never moves, copies or touches a record.
struct EntryTable {
  std::array<const DialEntry*, MaxEntries + 1> Entries{};  // index 0 unused
  std::int16_t Count = 0;
  std::unique_ptr<DialEntry[]> Records;  // Count records, in the file's order
  // The file as it was loaded, or as the last save wrote it: its records in their
  // order then (records never change, so the counted part of the file can be made
  // again from them), and its identity, size and times, so that a save can tell
  // whether another program has written it. The bytes after the counted entries
  // stay on disk, never read into memory: a save copies them from the file.
  std::vector<const DialEntry*> LoadedOrder;
  tui::FileStatus LoadedStatus;
  // Where the file is: its directory, held open from the load to FreeEntries, and
  // its name there. Every step of a save is taken in this directory, on this name.
  tui::Files::Handle LoadedDir = tui::Files::NoHandle;
  std::string LoadedName;
};

extern EntryTable Directory;
extern DialHeader SavedHeader;
// The full host path of "TELIX.FON" in the current directory; never cut for a file operation.
extern std::string DirectoryPath;

// Where the file's failures are told: in a message box on the screen, or, in a run
// without a screen, as a line on standard error (no box, nothing asked).
enum class Reporting : std::uint8_t { OnScreen, OnStandardError };

// Reads the directory, opening it as Access says (for reading and writing, as the
// editor needs it, or for reading only); on any failure tells its message and ends
// the program with exit code 1.
void LoadDirectory(Reporting reporting = Reporting::OnScreen, tui::Access access = tui::Access::ReadWrite);
// The size of the header and the counted entries, where the bytes after them begin.
std::uint64_t CountedSize();
// The file's name and extension as the messages show it (see PathForDisplay).
std::string ShownName();
// Entries[1..Count] in table order.
std::vector<const DialEntry*> TableOrder();
// Releases the records and gives the table a block of Count records (1 to
// MaxEntries), their bytes not yet set, Entries[k] referring to record k and Count
// set: the records to fill before anything reads them. Empty, the table empty too,
// when the memory cannot be had. The file's directory, if held, stays held.
std::span<DialEntry> NewRecords(int count);
// Releases the records, and lets the file's directory go.
void FreeEntries();

}  // namespace editor
