// File services (the host's unless others are given) with failures planted by file
// name: a call fails with Error when the name of the file it works on contains
// NamePart, after Skip such calls have passed; every later one too, or only that one
// when Once is set. A fault is planted in a file call (its FileOp), or in a short
// write; the open of a rewrite in place (OpenForRewrite) creates a missing file, and
// a fault planted in Create hits it too. A Close fault closes the file and then
// reports the error; a ShortWrite fault (any Error but DosOk) writes half of what is
// asked and reports success, as a full disk does. A call on a name in a directory
// works on that name; a call on an open directory, on the directory's own name.
//
// Every call is noted in Log as its name (NameOf) and the name of its file, in the
// order made ("Flush .TELIX.FON.dialshift-a1B2c3", "Rename TELIX.FON"), and in Calls
// as the place a fault could be planted in it.
#pragma once

#include <compare>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tui/platform/files/forwarding_files.h"

namespace testing_support {

using tui::platform::FileOp;

// Where a fault is planted: a file call, or the short write of ShortWrite.
struct FaultSite {
  constexpr FaultSite(FileOp op, bool shortWrite = false) : Op(op), Short(shortWrite) {}  // a call is its own site
  FileOp Op;
  bool Short;
  constexpr auto operator<=>(const FaultSite&) const = default;
};
inline constexpr FaultSite ShortWrite{FileOp::Write, true};

// The site's name, as Log and the tests' messages show it: the call's name, "Temp"
// for CreateTemporaryBeside, "Create" for OpenForRewrite, "ShortWrite".
const char* NameOf(FaultSite site);

class FaultyFiles : public tui::platform::ForwardingFiles {
 public:
  using DosError = tui::platform::DosError;
  struct Fault {
    FaultSite Site;
    std::string NamePart;
    DosError Error = tui::platform::DosAccessDenied;
    int Skip = 0;
    bool Once = false;
  };

  explicit FaultyFiles(std::vector<Fault> faults = {},
                       std::unique_ptr<tui::platform::Files> inner = tui::platform::MakeHostFiles());
  std::vector<Fault> Faults;
  std::vector<std::string> Log;
  std::vector<FaultSite> Calls;
  // Runs before each call, with the entry Log gets for it: another program's work
  // at a chosen moment.
  std::function<void(const std::string& entry)> OnCall;

  DosError Open(const std::string& path, Handle& handle) override;
  DosError Create(const std::string& path, Handle& handle) override;
  DosError Write(Handle handle, const void* buffer, std::size_t count, std::size_t& moved) override;
  DosError Close(Handle handle) override;
  DosError OpenDirectory(const std::string& path, Handle& dir) override;
  DosError OpenDirectoryIn(Handle dir, const std::string& name, Handle& sub) override;
  DosError OpenIn(Handle dir, const std::string& name, tui::platform::Access access, Handle& file,
                  tui::platform::FileStatus& status) override;
  DosError FollowLink(Handle dir, const std::string& name, Handle& targetDir, std::string& targetName) override;
  DosError OpenForRewrite(Handle dir, const std::string& name, Handle& file, bool& created) override;
  DosError CreateTemporaryBeside(Handle dir, const std::string& name, Handle& file, std::string& temporaryName,
                                 bool& named) override;

 private:
  DosError Before(const tui::platform::FileCall& call) override;
  DosError Hit(FaultSite site, const std::string& path);
  DosError Track(DosError error, Handle handle, const std::string& path);

  std::map<Handle, std::string> paths_;  // the path each open file was opened by
};

// The errors each operation can fail with, for the tables and the fuzzer that plant
// them; ShortWrite is a write that moves half. DriveSize, FullPath and NameIn cannot
// fail.
struct FailingCall {
  FaultSite Site;
  std::vector<tui::platform::DosError> Errors;
};
extern const std::vector<FailingCall> FailingCalls;
// The errors of Site, or none for a call that cannot fail.
const std::vector<tui::platform::DosError>* ErrorsOf(FaultSite site);

}  // namespace testing_support
