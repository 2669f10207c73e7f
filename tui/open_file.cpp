#include "tui/open_file.h"

#include <array>

namespace tui {

DosError OpenFile::Close() {
  if (!IsOpen()) return DosOk;
  const DosError error = FileServices().Close(handle_);
  handle_ = Files::NoHandle;
  return error;
}

DosError ReadToEnd(Files::Handle handle, std::vector<std::uint8_t>& bytes) {
  std::array<std::uint8_t, 16 * 1024> block;
  for (;;) {
    std::size_t moved = 0;
    const DosError error = FileServices().Read(handle, block.data(), block.size(), moved);
    if (error != DosOk || moved == 0) return error;
    bytes.insert(bytes.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(moved));
  }
}

}  // namespace tui
