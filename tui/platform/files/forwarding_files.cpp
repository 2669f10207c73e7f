/*
 * Wraps another Files object and shows calls to the Before hook ahead of passing them on. Each
 * method here packs its operation, the name concerned and the handle concerned into a FileCall,
 * asks Before, and calls the same method of inner_ with the arguments unchanged. An error from the
 * hook becomes the answer and the inner object is not called, except in the three methods whose
 * result has no room for an error. A new method must follow the same order, or a derived wrapper
 * would miss its calls.
 */
#include "tui/platform/files/forwarding_files.h"

namespace tui::platform {

DosError ForwardingFiles::Open(const std::string& path, Handle& handle) {
  // The FileCall only views the caller's string, so a hook that wants to keep the path must copy
  // it. On a refusal nothing here writes to handle, which keeps the value the caller gave it.
  if (const DosError error = Before({FileOp::Open, path}); error != DosOk) return error;
  return inner_->Open(path, handle);
}

DosError ForwardingFiles::Create(const std::string& path, Handle& handle) {
  if (const DosError error = Before({FileOp::Create, path}); error != DosOk) return error;
  return inner_->Create(path, handle);
}

DosError ForwardingFiles::Read(Handle handle, void* buffer, std::size_t count, std::size_t& moved) {
  // The braces fill FileCall by position: operation, path, handle. An open file has no path to
  // tell, so the middle one is left empty. A refused read leaves moved unset by this layer.
  if (const DosError error = Before({FileOp::Read, {}, handle}); error != DosOk) return error;
  return inner_->Read(handle, buffer, count, moved);
}

DosError ForwardingFiles::Write(Handle handle, const void* buffer, std::size_t count, std::size_t& moved) {
  // The hook learns which handle is written, but not the buffer or the count. A wrapper that needs
  // those must override Write itself.
  if (const DosError error = Before({FileOp::Write, {}, handle}); error != DosOk) return error;
  return inner_->Write(handle, buffer, count, moved);
}

DosError ForwardingFiles::Close(Handle handle) {
  // A refused close does not reach the inner object, so the handle stays open there and the caller
  // still has it to close.
  if (const DosError error = Before({FileOp::Close, {}, handle}); error != DosOk) return error;
  return inner_->Close(handle);
}

DosError ForwardingFiles::Delete(const std::string& path) {
  if (const DosError error = Before({FileOp::Delete, path}); error != DosOk) return error;
  return inner_->Delete(path);
}

DosError ForwardingFiles::FindFirstEntry(const std::string& pattern, std::uint8_t mask, DirEntry& found) {
  // The pattern goes to the hook with its wildcards unexpanded. The entry that was found is known
  // only after the inner call.
  if (const DosError error = Before({FileOp::FindFirstEntry, pattern}); error != DosOk) return error;
  return inner_->FindFirstEntry(pattern, mask, found);
}

std::int32_t ForwardingFiles::DriveSize(int drive) {
  // The hook still sees the call, but its answer is dropped on purpose, because a drive size
  // carries no DosError. The cast is needed since DosError is nodiscard.
  static_cast<void>(Before({FileOp::DriveSize, {}}));
  return inner_->DriveSize(drive);
}

std::string ForwardingFiles::FullPath(const std::string& name) {
  static_cast<void>(Before({FileOp::FullPath, name}));
  return inner_->FullPath(name);
}

bool ForwardingFiles::ExistsAsTyped(const std::string& path) {
  // A refusal looks the same to the caller as a name that does not exist.
  if (Before({FileOp::ExistsAsTyped, path}) != DosOk) return false;
  return inner_->ExistsAsTyped(path);
}

DosError ForwardingFiles::Status(const std::string& path, FileStatus& status) {
  if (const DosError error = Before({FileOp::Status, path}); error != DosOk) return error;
  return inner_->Status(path, status);
}

DosError ForwardingFiles::OpenDirectory(const std::string& path, Handle& dir) {
  if (const DosError error = Before({FileOp::OpenDirectory, path}); error != DosOk) return error;
  return inner_->OpenDirectory(path, dir);
}

DosError ForwardingFiles::OpenDirectoryIn(Handle dir, const std::string& name, Handle& sub) {
  if (const DosError error = Before({FileOp::OpenDirectoryIn, name, dir}); error != DosOk) return error;
  return inner_->OpenDirectoryIn(dir, name, sub);
}

std::string ForwardingFiles::NameIn(Handle dir, const std::string& name) {
  // As with FullPath, a refusal cannot be told in a string, so the inner look-up goes ahead
  // whatever the hook answers.
  static_cast<void>(Before({FileOp::NameIn, name, dir}));
  return inner_->NameIn(dir, name);
}

DosError ForwardingFiles::OpenIn(Handle dir, const std::string& name, Access access, Handle& file,
                                 FileStatus& status) {
  // The access asked for is not part of FileCall, so the hook cannot tell a read-only open from
  // one for writing.
  if (const DosError error = Before({FileOp::OpenIn, name, dir}); error != DosOk) return error;
  return inner_->OpenIn(dir, name, access, file, status);
}

DosError ForwardingFiles::FollowLink(Handle dir, const std::string& name, Handle& targetDir,
                                     std::string& targetName) {
  if (const DosError error = Before({FileOp::FollowLink, name, dir}); error != DosOk) return error;
  return inner_->FollowLink(dir, name, targetDir, targetName);
}

DosError ForwardingFiles::StatusOf(Handle handle, FileStatus& status) {
  if (const DosError error = Before({FileOp::StatusOf, {}, handle}); error != DosOk) return error;
  return inner_->StatusOf(handle, status);
}

DosError ForwardingFiles::StatusIn(Handle dir, const std::string& name, FileStatus& status) {
  if (const DosError error = Before({FileOp::StatusIn, name, dir}); error != DosOk) return error;
  return inner_->StatusIn(dir, name, status);
}

DosError ForwardingFiles::MayWrite(Handle dir, const std::string& name) {
  if (const DosError error = Before({FileOp::MayWrite, name, dir}); error != DosOk) return error;
  return inner_->MayWrite(dir, name);
}

DosError ForwardingFiles::DeleteIn(Handle dir, const std::string& name) {
  if (const DosError error = Before({FileOp::DeleteIn, name, dir}); error != DosOk) return error;
  return inner_->DeleteIn(dir, name);
}

DosError ForwardingFiles::CreateTemporaryBeside(Handle dir, const std::string& name, Handle& file,
                                                std::string& temporaryName, bool& named) {
  // Path is the name the temporary file will stand for. The temporary name does not exist yet at
  // this point, as the inner call picks it.
  if (const DosError error = Before({FileOp::CreateTemporaryBeside, name, dir}); error != DosOk) return error;
  return inner_->CreateTemporaryBeside(dir, name, file, temporaryName, named);
}

DosError ForwardingFiles::Link(Handle file, Handle dir, std::string& temporaryName) {
  // Two handles come in and FileCall has room for one, so the hook gets the file and not the
  // directory. The name it sees is the one proposed; the inner call may replace it with another.
  if (const DosError error = Before({FileOp::Link, temporaryName, file}); error != DosOk) return error;
  return inner_->Link(file, dir, temporaryName);
}

DosError ForwardingFiles::RemoveStaleTemporaries(Handle dir, const std::string& name) {
  // An empty name means temporary files of any name, so a hook must not take an empty Path here
  // for a call on an open file.
  if (const DosError error = Before({FileOp::RemoveStaleTemporaries, name, dir}); error != DosOk) return error;
  return inner_->RemoveStaleTemporaries(dir, name);
}

DosError ForwardingFiles::KeepOwner(Handle file, const FileStatus& of) {
  if (const DosError error = Before({FileOp::KeepOwner, {}, file}); error != DosOk) return error;
  return inner_->KeepOwner(file, of);
}

DosError ForwardingFiles::OpenForRewrite(Handle dir, const std::string& name, Handle& file, bool& created) {
  if (const DosError error = Before({FileOp::OpenForRewrite, name, dir}); error != DosOk) return error;
  return inner_->OpenForRewrite(dir, name, file, created);
}

DosError ForwardingFiles::Seek(Handle handle, std::uint64_t offset) {
  if (const DosError error = Before({FileOp::Seek, {}, handle}); error != DosOk) return error;
  return inner_->Seek(handle, offset);
}

DosError ForwardingFiles::SetSize(Handle handle, std::uint64_t size) {
  if (const DosError error = Before({FileOp::SetSize, {}, handle}); error != DosOk) return error;
  return inner_->SetSize(handle, size);
}

DosError ForwardingFiles::Flush(Handle handle) {
  if (const DosError error = Before({FileOp::Flush, {}, handle}); error != DosOk) return error;
  return inner_->Flush(handle);
}

DosError ForwardingFiles::Rename(Handle dir, const std::string& from, const std::string& to) {
  // The hook sees the name about to be replaced, together with the directory. The old name, from,
  // is left out, so a wrapper that follows renames must override this method.
  if (const DosError error = Before({FileOp::Rename, to, dir}); error != DosOk) return error;
  return inner_->Rename(dir, from, to);
}

DosError ForwardingFiles::SyncDirectory(Handle dir) {
  if (const DosError error = Before({FileOp::SyncDirectory, {}, dir}); error != DosOk) return error;
  return inner_->SyncDirectory(dir);
}

DosError ForwardingFiles::NextData(Handle file, std::uint64_t from, std::uint64_t& start, std::uint64_t& end) {
  // When the hook refuses, start and end are not written, so they mean nothing unless the answer
  // is DosOk.
  if (const DosError error = Before({FileOp::NextData, {}, file}); error != DosOk) return error;
  return inner_->NextData(file, from, start, end);
}

}  // namespace tui::platform
