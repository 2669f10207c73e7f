// Questions about drives, directories and file names, over the platform's file
// services. Nothing is opened or changed, and no failure is reported: a failed
// look-up is a false answer or an empty part.
//
// On this host "/" separates directories and no drive letters exist. Host paths
// keep their full length: the DOS limits of 79 characters for a search and 8.3 for
// a name do not apply. Nothing here takes wildcards: "?" and "*" are ordinary
// characters of a name, and every check looks the name itself up.
#pragma once

#include <string>

namespace tui {

// A letter (either case) naming a drive with a size above zero.
bool DriveExists(char drive);
// The path names an existing directory (hidden ones count). Trailing "/" are
// removed first; a path that ends with ".." exists when its directory does.
bool DirExists(const std::string& path);
// The path names an existing ordinary file: not a directory, not hidden, not a
// device or FIFO.
bool FileExists(const std::string& path);
// An entry of any kind has exactly this name, as typed (no case ignored, a symbolic
// link counts as itself): a file, a directory (the root too), a hidden one or a
// device. Trailing "/" are removed first.
bool PathExists(const std::string& path);
// The path without the "/" at its end.
std::string WithoutTrailingSlashes(std::string path);
// The directory part, up to and including the last "/"; empty when there is none.
std::string DirOf(const std::string& path);
// The name and extension after the directory part.
std::string NameExtOf(const std::string& path);
// The name without its extension (which starts at the first dot of the last name).
std::string NameOf(const std::string& path);

}  // namespace tui
