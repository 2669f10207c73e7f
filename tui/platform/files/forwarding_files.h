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
  Open, Create, Read, Write, Close, Delete, FindFirstEntry, DriveSize, FullPath, ExistsAsTyped, Status,
  OpenDirectory, OpenDirectoryIn, NameIn, OpenIn, FollowLink, StatusOf, StatusIn, MayWrite, DeleteIn,
  CreateTemporaryBeside, Link, RemoveStaleTemporaries, KeepOwner, OpenForRewrite, Seek, SetSize,
  Flush, Rename, SyncDirectory, NextData,
};

// One call, as the hook sees it.
struct FileCall {
  FileOp Op;
  // The path or the name in a directory the call names; for Rename the one it
  // changes (To), for Link the name it gives. Empty for any other call on an open
  // file.
  std::string_view Path;
  // The open file or directory a call works on: the file for a call on an open file
  // (Link and KeepOwner included), the directory for a call on a name in one (none
  // for Link), else NoHandle.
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
  DosError OpenDirectory(const std::string& path, Handle& dir) override;
  DosError OpenDirectoryIn(Handle dir, const std::string& name, Handle& sub) override;
  std::string NameIn(Handle dir, const std::string& name) override;
  DosError OpenIn(Handle dir, const std::string& name, Access access, Handle& file, FileStatus& status) override;
  DosError FollowLink(Handle dir, const std::string& name, Handle& targetDir, std::string& targetName) override;
  DosError StatusOf(Handle handle, FileStatus& status) override;
  DosError StatusIn(Handle dir, const std::string& name, FileStatus& status) override;
  DosError MayWrite(Handle dir, const std::string& name) override;
  DosError DeleteIn(Handle dir, const std::string& name) override;
  DosError CreateTemporaryBeside(Handle dir, const std::string& name, Handle& file, std::string& temporaryName,
                                 bool& named) override;
  DosError Link(Handle file, Handle dir, std::string& temporaryName) override;
  DosError RemoveStaleTemporaries(Handle dir, const std::string& name) override;
  DosError KeepOwner(Handle file, const FileStatus& of) override;
  DosError OpenForRewrite(Handle dir, const std::string& name, Handle& file, bool& created) override;
  DosError Seek(Handle handle, std::uint64_t offset) override;
  DosError SetSize(Handle handle, std::uint64_t size) override;
  DosError Flush(Handle handle) override;
  DosError Rename(Handle dir, const std::string& from, const std::string& to) override;
  DosError SyncDirectory(Handle dir) override;
  DosError NextData(Handle file, std::uint64_t from, std::uint64_t& start, std::uint64_t& end) override;
  std::uint32_t UserId() override { return inner_->UserId(); }
  SignalSafeRemover RemoverForSignals() override { return inner_->RemoverForSignals(); }

 protected:
  // Runs before each call. DosOk lets the call go on to the inner services; any
  // other error is the call's answer and the inner services never see it (for
  // ExistsAsTyped, false). DriveSize, FullPath and NameIn cannot fail: they go on
  // whatever the answer.
  virtual DosError Before(const FileCall& call) {
    (void)call;
    return DosOk;
  }
  Files& Inner() { return *inner_; }

 private:
  std::unique_ptr<Files> inner_;
};

}  // namespace tui::platform
