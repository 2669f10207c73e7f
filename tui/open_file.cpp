/*
 * Closes the handle once and forgets it even if closing fails.
 */
#include "tui/open_file.h"

namespace tui {

DosError OpenFile::Close() {
  if (!IsOpen()) return DosOk;
  const DosError error = FileServices().Close(handle_);
  handle_ = Files::NoHandle;
  return error;
}

}  // namespace tui
