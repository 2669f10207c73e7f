// The runs without a screen, for scripts: the entries listed on standard output, or
// sorted and saved as the full screen's sort and Save Changes do it. Nothing is
// shown on a terminal and nothing is asked; failures are told on standard error.
#pragma once

#include "editor/command_line.h"

namespace editor {

// One line per entry, in the stored order: place, name, number, last-on date as
// the list shows it, times called, separated by tabs, each field's trailing blanks
// and NULs trimmed. Exit code 0, or 1 after a failed load.
[[noreturn]] void ListEntries(const Invocation& invocation);
// Sorts by the order asked (the code of F5, F6 and F7) and saves behind the backup
// (the code of Save Changes). Exit code 0; 1 after a failed load or when no backup
// could be made (nothing is saved then); a failed write's error number.
[[noreturn]] void SortAndSave(const Invocation& invocation);

}  // namespace editor
