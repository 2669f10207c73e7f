// What the command line asks for. Words that begin with "-" are options in the GNU
// manner (after "--" every word is a path); a word made of switches ("/" and pieces
// that begin with MONO, NS or NM, or "/?") is switch text, found as the DOS program
// found it (upper-cased, anywhere in the text the words make, so /NSX still holds
// /NS), unless an entry has exactly that name, which makes it a path; any other
// word is the directory or file to open, and one that names nothing is reported as
// missing, never taken for a switch.
#pragma once

#include <string>
#include <vector>

#include "editor/sorting.h"

namespace editor {

enum class Action : std::uint8_t {
  Edit,        // the full screen
  List,        // --list: the entries on standard output
  Sort,        // --sort ORDER: sorted and saved behind the backup, without a screen
  Help,        // --help, -h or /?
  Version,     // --version
  UsageError,  // an unknown option, a missing or wrong argument, two paths
};

struct Invocation {
  Action What = Action::Edit;
  SortOrder Order = ByName;  // for Sort
  bool HasPath = false;
  std::string Path;          // the directory or file named, as given
  // The switch words as CommandLine makes a command tail: blanks between them, one
  // blank after, upper-cased. Searched for /MONO, /NS and /NM.
  std::string Switches;
  std::string Problem;       // for UsageError: what is wrong (host text)
};

// Reads the words after the program's name. Only the words made of switches are
// looked up on the file system, once each, to tell a path from a switch.
Invocation ReadInvocation(const std::vector<std::string>& words);

// A switch counts when its text occurs anywhere in the switch text.
bool HasSwitch(const std::string& switches, const char* name);

// The full host path of the directory file a path names: the TELIX.FON inside a
// directory (matched in any case when it is opened), any other path as the file
// itself; with no path, TELIX.FON in the current directory.
std::string DirectoryFileFor(const Invocation& invocation);

}  // namespace editor
