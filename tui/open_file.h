// A file or directory of the host's file services, closed when it goes out of
// scope unless closed before; only an explicit Close reports how the close went.
#pragma once

#include <utility>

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

}  // namespace tui
