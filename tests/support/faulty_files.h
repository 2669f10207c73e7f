// The host's file services with failures planted by file name: a call fails with
// Error when the name of the file it works on contains NamePart, after Skip such
// calls have passed. The operations are those of the Files interface, "Temp" for
// CreateTemporaryBeside; a "Close" fault closes the file and then reports the
// error; a "ShortWrite" fault (any non-zero Error) writes half of what is asked and
// reports success, as a full disk does.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "tui/platform/forwarding_files.h"

namespace testing_support {

class FaultyFiles : public tui::platform::ForwardingFiles {
 public:
  struct Fault {
    std::string Op;
    std::string NamePart;
    int Error = tui::platform::DosAccessDenied;
    int Skip = 0;
  };

  explicit FaultyFiles(std::vector<Fault> faults = {});
  std::vector<Fault> Faults;

  int Open(const std::string& path, Handle& handle) override;
  int Create(const std::string& path, Handle& handle) override;
  int Write(Handle handle, const void* buffer, std::size_t count, std::size_t& moved) override;
  int Close(Handle handle) override;
  int CreateTemporaryBeside(const std::string& path, Handle& handle, std::string& temporaryPath) override;

 private:
  int Before(const tui::platform::FileCall& call) override;
  int Hit(const std::string& op, const std::string& path);
  int Track(int error, Handle handle, const std::string& path);

  std::map<Handle, std::string> paths_;  // the path each open file was opened by
};

}  // namespace testing_support
