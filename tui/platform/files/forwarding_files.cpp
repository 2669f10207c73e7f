#include "tui/platform/files/forwarding_files.h"

namespace tui::platform {

DosError ForwardingFiles::Open(const std::string& path, Handle& handle) {
  if (const DosError error = Before({FileOp::Open, path}); error != DosOk) return error;
  return inner_->Open(path, handle);
}

DosError ForwardingFiles::Create(const std::string& path, Handle& handle) {
  if (const DosError error = Before({FileOp::Create, path}); error != DosOk) return error;
  return inner_->Create(path, handle);
}

DosError ForwardingFiles::Read(Handle handle, void* buffer, std::size_t count, std::size_t& moved) {
  if (const DosError error = Before({FileOp::Read, {}, handle}); error != DosOk) return error;
  return inner_->Read(handle, buffer, count, moved);
}

DosError ForwardingFiles::Write(Handle handle, const void* buffer, std::size_t count, std::size_t& moved) {
  if (const DosError error = Before({FileOp::Write, {}, handle}); error != DosOk) return error;
  return inner_->Write(handle, buffer, count, moved);
}

DosError ForwardingFiles::Close(Handle handle) {
  if (const DosError error = Before({FileOp::Close, {}, handle}); error != DosOk) return error;
  return inner_->Close(handle);
}

DosError ForwardingFiles::Delete(const std::string& path) {
  if (const DosError error = Before({FileOp::Delete, path}); error != DosOk) return error;
  return inner_->Delete(path);
}

DosError ForwardingFiles::FindFirstEntry(const std::string& pattern, std::uint8_t mask, DirEntry& found) {
  if (const DosError error = Before({FileOp::FindFirstEntry, pattern}); error != DosOk) return error;
  return inner_->FindFirstEntry(pattern, mask, found);
}

std::int32_t ForwardingFiles::DriveSize(int drive) {
  static_cast<void>(Before({FileOp::DriveSize, {}}));
  return inner_->DriveSize(drive);
}

std::string ForwardingFiles::FullPath(const std::string& name) {
  static_cast<void>(Before({FileOp::FullPath, name}));
  return inner_->FullPath(name);
}

bool ForwardingFiles::ExistsAsTyped(const std::string& path) {
  if (Before({FileOp::ExistsAsTyped, path}) != DosOk) return false;
  return inner_->ExistsAsTyped(path);
}

DosError ForwardingFiles::Status(const std::string& path, FileStatus& status) {
  if (const DosError error = Before({FileOp::Status, path}); error != DosOk) return error;
  return inner_->Status(path, status);
}

std::string ForwardingFiles::LinkTarget(const std::string& path) {
  static_cast<void>(Before({FileOp::LinkTarget, path}));
  return inner_->LinkTarget(path);
}

DosError ForwardingFiles::CreateTemporaryBeside(const std::string& path, Handle& handle, std::string& temporaryPath,
                                                bool& named) {
  if (const DosError error = Before({FileOp::CreateTemporaryBeside, path}); error != DosOk) return error;
  return inner_->CreateTemporaryBeside(path, handle, temporaryPath, named);
}

DosError ForwardingFiles::Link(Handle handle, const std::string& temporaryPath) {
  if (const DosError error = Before({FileOp::Link, temporaryPath, handle}); error != DosOk) return error;
  return inner_->Link(handle, temporaryPath);
}

DosError ForwardingFiles::RemoveStaleTemporaries(const std::string& path) {
  if (const DosError error = Before({FileOp::RemoveStaleTemporaries, path}); error != DosOk) return error;
  return inner_->RemoveStaleTemporaries(path);
}

DosError ForwardingFiles::KeepOwner(Handle handle, const std::string& of) {
  if (const DosError error = Before({FileOp::KeepOwner, {}, handle}); error != DosOk) return error;
  return inner_->KeepOwner(handle, of);
}

DosError ForwardingFiles::OpenForRewrite(const std::string& path, Handle& handle, bool& created) {
  if (const DosError error = Before({FileOp::OpenForRewrite, path}); error != DosOk) return error;
  return inner_->OpenForRewrite(path, handle, created);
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

DosError ForwardingFiles::Rename(const std::string& from, const std::string& to) {
  if (const DosError error = Before({FileOp::Rename, to}); error != DosOk) return error;
  return inner_->Rename(from, to);
}

DosError ForwardingFiles::SyncDirectory(const std::string& path) {
  if (const DosError error = Before({FileOp::SyncDirectory, path}); error != DosOk) return error;
  return inner_->SyncDirectory(path);
}

}  // namespace tui::platform
