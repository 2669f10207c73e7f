// A file or directory of the host's file services, closed when it goes out of
// scope unless closed before; only an explicit Close reports how the close went.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "tui/host.h"

namespace tui {

class OpenFile {
 public:
  OpenFile() = default;
  ~OpenFile() { static_cast<void>(Close()); }
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;

  // For the call that opens it.
  Files::Handle& Handle() { return handle_; }
  bool IsOpen() const { return handle_ != Files::NoHandle; }
  // The handle, no longer closed by this object.
  Files::Handle Release() { return std::exchange(handle_, Files::NoHandle); }
  DosError Close();
  // Closes a file that was only read from: nothing can be lost, so how the close
  // went does not matter.
  void CloseAfterReading() { static_cast<void>(Close()); }

 private:
  Files::Handle handle_ = Files::NoHandle;
};

// Reads the file from its position to its end, appending to Bytes; on an error
// Bytes keeps what came before it. SizeHint, the size the file is thought to have,
// lets one read take it all.
DosError ReadToEnd(Files::Handle handle, std::vector<std::uint8_t>& bytes, std::uint64_t sizeHint = 0);

}  // namespace tui
