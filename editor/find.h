// Find: the next entry whose name or number holds a text, from the entry after the
// cursor on, going round past the last entry to the first.
#pragma once

#include <string_view>

#include "editor/directory_file.h"
#include "tui/text.h"

namespace editor {

// The most characters a search text holds.
inline constexpr int FindLength = 25;

// The text the last search looked for; empty until the first.
extern tui::Text LastFindText;

// Whether the entry's name or number holds Text anywhere, letters a to z in either
// case (the sort's upper-casing, under which a NUL byte reads as a blank).
bool EntryHolds(const DialEntry& entry, std::string_view text);
// The first entry after place After that holds Text, going round past the last
// entry to the first and ending with After itself; 0 when none does.
int FindEntry(std::string_view text, int after);

// Ctrl+F: asks for a text in the "Find:" box and looks for it.
void FindCommand();
// F3: looks for the last text again, or asks for one when there is none yet.
void FindNextCommand();

}  // namespace editor
