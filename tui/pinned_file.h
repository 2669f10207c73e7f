// A file opened through its directory, which stays open: every later step on the
// file names it in that directory, so what a save replaces is the file that was
// loaded, whatever happens to the path on the way to it meanwhile.
#pragma once

#include <string>

#include "tui/open_file.h"

namespace tui {

enum class PinResult : std::uint8_t {
  Pinned,      // the file is open, its directory held
  Missing,     // no ordinary file of that name (hidden ones, directories and links
               // that lead nowhere count as missing, as FileExists has it)
  Unreadable,  // an ordinary file that cannot be opened as asked
};

// Opens the directory of Path and, in it, the file Path names (its last name as the
// directory stores it; a symbolic link there is followed once, to the file it leads
// to, whose directory is held instead). Dir, Name and File are set only when the
// result is Pinned; Status is the file's as opened.
PinResult PinFile(const std::string& path, Access access, Files::Handle& dir, std::string& name, OpenFile& file,
                  FileStatus& status);

}  // namespace tui
