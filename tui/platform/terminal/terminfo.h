// The colour count of a terminal type, read from its compiled terminfo entry.
//
// Only the number of colours is wanted, so the entry is read directly (the legacy
// format of 16-bit numbers and the extended one of 32-bit numbers), without a
// terminfo library: the file is found where ncurses looks for it, and a missing,
// short or malformed file counts as no answer.
#pragma once

#include <string>
#include <vector>

namespace tui::platform {

// Where entries are looked for: TERMINFO, ~/.terminfo, each of TERMINFO_DIRS (an
// empty part stands for the system's directories), then the system's directories.
struct TerminfoPlaces {
  std::string Terminfo;      // TERMINFO
  std::string TerminfoDirs;  // TERMINFO_DIRS
  std::string Home;          // HOME

  static TerminfoPlaces FromProcess();
  std::vector<std::string> Directories() const;
};

// The entry's "colors" number, or -1 when the type has no readable entry or the
// entry gives none. A type name with a '/' in it, or "." or "..", names no entry.
int TerminfoColours(const std::string& term, const TerminfoPlaces& places);

// The "colors" number of an entry's bytes, or -1.
int ColoursOfEntry(const std::string& entry);

}  // namespace tui::platform
