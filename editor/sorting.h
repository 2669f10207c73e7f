// Putting the whole directory in order by name, by the last-on date or by the
// number of calls, under a small notice box.
#pragma once

#include <cstdint>

#include "editor/directory_file.h"
#include "tui/text.h"

namespace editor {

enum SortOrder : std::int16_t { ByName = 1, ByLastOn = 2, ByTimes = 3 };

// Sorts Directory.Entries[1..Count] and returns; the caller resets and redraws the list.
void SortEntries(SortOrder order);

// The notice box SortEntries shows while it works ("Name", "Last On", "Times On").
void ShowSortNotice(SortOrder order);

// A byte of UpperName: NUL as a blank, a-z upper-cased, every other byte as it is.
inline char UpperNameByte(char c) {
  if (c == '\0') return ' ';
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
// Name's 25 bytes with NUL as a blank and a-z upper-cased.
tui::Text UpperName(const DialEntry& entry);
// The byte string an entry sorts by, at most 25 bytes. For ByTimes it is the count as
// two bytes, high byte first, then the first 23 bytes of Name: comparing those bytes
// compares the counts first and the names on equal counts.
tui::Text SortKey(const DialEntry& entry, SortOrder order);
// Bytes compared as unsigned values; a prefix is smaller than the longer key.
bool KeyLess(const tui::Text& a, const tui::Text& b);

// What one sort did, for measuring it.
struct SortCounts {
  long Comparisons = 0;
  long Exchanges = 0;
};

// Sorts Entries[L..R] in ascending key order by the middle element's key, taken once
// per pass. The key of each entry is made once, when the sort starts, and moves with
// its reference. Counts is optional.
void QuickSortRange(int l, int r, SortOrder order, SortCounts* counts = nullptr);

}  // namespace editor
