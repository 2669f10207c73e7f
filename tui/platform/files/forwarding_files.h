// File services that hand every call on to other file services, with a hook that
// sees each call first: the base of the wrappers that note work between input
// queries, refuse calls for a test, or keep track of files.
//
// A wrapper overrides Before for what all calls share, and a call of its own only
// for what that call alone needs (a result to look at, another argument).
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "tui/platform/files/files.h"

namespace tui::platform {

enum class FileOp {
  Open, Create, Read, Write, Close, Delete, FindFirstEntry, DriveSize, FullPath,
  ExistsAsTyped, Status, LinkTarget, CreateTemporaryBeside, Link, RemoveStaleTemporaries, KeepOwner,
  OpenForRewrite, Seek, SetSize, Flush, Rename, SyncDirectory,
};

// One call, as the hook sees it.
struct FileCall {
  FileOp Op;
  // The path the call names; for Rename the one it changes (To), for Link the
  // name it gives. Empty for any other call on an open file.
  std::string_view Path;
  // The open file a call works on (Read, Write, Close, Link, KeepOwner, Seek,
  // SetSize, Flush), else NoHandle.
  Files::Handle Handle = Files::NoHandle;
};

class ForwardingFiles : public Files {
 public:
  explicit ForwardingFiles(std::unique_ptr<Files> inner) : inner_(std::move(inner)) {}

  DosError Open(const std::string& path, Handle& handle) override;
  DosError Create(const std::string& path, Handle& handle) override;
  DosError Read(Handle handle, void* buffer, std::size_t count, std::size_t& moved) override;
  DosError Write(Handle handle, const void* buffer, std::size_t count, std::size_t& moved) override;
  DosError Close(Handle handle) override;
  DosError Delete(const std::string& path) override;
  DosError FindFirstEntry(const std::string& pattern, std::uint8_t mask, DirEntry& found) override;
  std::int32_t DriveSize(int drive) override;
  std::string FullPath(const std::string& name) override;
  bool ExistsAsTyped(const std::string& path) override;
  DosError Status(const std::string& path, FileStatus& status) override;
  std::string LinkTarget(const std::string& path) override;
  DosError CreateTemporaryBeside(const std::string& path, Handle& handle, std::string& temporaryPath,
                                 bool& named) override;
  DosError Link(Handle handle, const std::string& temporaryPath) override;
  DosError RemoveStaleTemporaries(const std::string& path) override;
  DosError KeepOwner(Handle handle, const std::string& of) override;
  DosError OpenForRewrite(const std::string& path, Handle& handle, bool& created) override;
  DosError Seek(Handle handle, std::uint64_t offset) override;
  DosError SetSize(Handle handle, std::uint64_t size) override;
  DosError Flush(Handle handle) override;
  DosError Rename(const std::string& from, const std::string& to) override;
  DosError SyncDirectory(const std::string& path) override;

 protected:
  // Runs before each call. DosOk lets the call go on to the inner services; any
  // other error is the call's answer and the inner services never see it (for
  // ExistsAsTyped, false). DriveSize, FullPath and LinkTarget cannot fail: they go
  // on whatever the answer.
  virtual DosError Before(const FileCall& call) {
    (void)call;
    return DosOk;
  }
  Files& Inner() { return *inner_; }

 private:
  std::unique_ptr<Files> inner_;
};

}  // namespace tui::platform
