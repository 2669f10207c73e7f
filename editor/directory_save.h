// The save of the dialing directory: the backup copy of the old file, then the
// entries in their new order in its place, so that the old contents are never lost.
#pragma once

#include <string>

#include "editor/directory_file.h"

namespace editor {

// Saves the entries in table order behind a backup copy. When another program has
// changed the file since it was loaded, or no backup can be made, the screen asks
// whether to save anyway; without a screen nothing is saved and the reason is told
// on standard error. False when nothing was written.
bool SaveDirectory(Reporting reporting = Reporting::OnScreen);
// Copies Source to Dest (a directory takes the copy under the source's name). True
// when the copy is complete, and also when Esc stopped it: the partial copy is then
// removed and no backup exists. False when a file operation failed.
bool CopyFile(const std::string& source, const std::string& dest);

}  // namespace editor
