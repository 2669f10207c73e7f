#include "tui/open_file.h"

#include <algorithm>

namespace tui {

DosError OpenFile::Close() {
  if (!IsOpen()) return DosOk;
  const DosError error = FileServices().Close(handle_);
  handle_ = Files::NoHandle;
  return error;
}

DosError ReadToEnd(Files::Handle handle, std::vector<std::uint8_t>& bytes, std::uint64_t sizeHint) {
  // A block one byte larger than the size hinted takes the whole file and finds its end.
  const std::size_t block = std::max<std::size_t>(static_cast<std::size_t>(sizeHint) + 1, 16 * 1024);
  for (;;) {
    const std::size_t at = bytes.size();
    bytes.resize(at + block);
    std::size_t moved = 0;
    const DosError error = FileServices().Read(handle, bytes.data() + at, block, moved);
    bytes.resize(at + (error == DosOk ? moved : 0));
    // Fewer bytes than asked: the end of the file, as on DOS.
    if (error != DosOk || moved < block) return error;
  }
}

}  // namespace tui
