#include "tui/open_file.h"

namespace tui {

DosError OpenFile::Close() {
  if (!IsOpen()) return DosOk;
  const DosError error = FileServices().Close(handle_);
  handle_ = Files::NoHandle;
  return error;
}

DosError ReadToEnd(Files::Handle handle, std::vector<std::uint8_t>& bytes) {
  constexpr std::size_t BlockSize = 64 * 1024;
  for (;;) {
    const std::size_t at = bytes.size();
    bytes.resize(at + BlockSize);
    std::size_t moved = 0;
    const DosError error = FileServices().Read(handle, bytes.data() + at, BlockSize, moved);
    bytes.resize(at + (error == DosOk ? moved : 0));
    if (error != DosOk || moved == 0) return error;
  }
}

}  // namespace tui
