/*
 * Passes each file call on to inner_, but first describes it to Before: the operation, with the
 * path or handle it concerns. A nonzero answer becomes the call's result and inner_ is not
 * reached, so output arguments such as handle or moved keep what the caller had in them. DriveSize
 * and FullPath return no error code, so they go ahead whatever Before answers.
 */
#include "tui/platform/forwarding_files.h"

namespace tui::platform {

int ForwardingFiles::Open(const std::string& path, Handle& handle) {
  if (const int error = Before({FileOp::Open, path})) return error;
  return inner_->Open(path, handle);
}

int ForwardingFiles::Create(const std::string& path, Handle& handle) {
  if (const int error = Before({FileOp::Create, path})) return error;
  return inner_->Create(path, handle);
}

int ForwardingFiles::Read(Handle handle, void* buffer, std::size_t count, std::size_t& moved) {
  if (const int error = Before({FileOp::Read, {}, handle})) return error;
  return inner_->Read(handle, buffer, count, moved);
}

int ForwardingFiles::Write(Handle handle, const void* buffer, std::size_t count, std::size_t& moved) {
  if (const int error = Before({FileOp::Write, {}, handle})) return error;
  return inner_->Write(handle, buffer, count, moved);
}

int ForwardingFiles::Close(Handle handle) {
  // After a nonzero answer inner_ has not been asked to close the handle, so it is still open
  // there.
  if (const int error = Before({FileOp::Close, {}, handle})) return error;
  return inner_->Close(handle);
}

int ForwardingFiles::Delete(const std::string& path) {
  if (const int error = Before({FileOp::Delete, path})) return error;
  return inner_->Delete(path);
}

int ForwardingFiles::FindFirstEntry(const std::string& pattern, std::uint8_t mask, DirEntry& found) {
  if (const int error = Before({FileOp::FindFirstEntry, pattern})) return error;
  return inner_->FindFirstEntry(pattern, mask, found);
}

std::int32_t ForwardingFiles::DriveSize(int drive) {
  Before({FileOp::DriveSize, {}});
  return inner_->DriveSize(drive);
}

std::string ForwardingFiles::FullPath(const std::string& name) {
  Before({FileOp::FullPath, name});
  return inner_->FullPath(name);
}

int ForwardingFiles::CreateTemporaryBeside(const std::string& path, Handle& handle, std::string& temporaryPath) {
  // Before gets the path the temporary goes beside; the temporary's own name is known only once
  // inner_ has returned.
  if (const int error = Before({FileOp::CreateTemporaryBeside, path})) return error;
  return inner_->CreateTemporaryBeside(path, handle, temporaryPath);
}

int ForwardingFiles::Flush(Handle handle) {
  if (const int error = Before({FileOp::Flush, {}, handle})) return error;
  return inner_->Flush(handle);
}

int ForwardingFiles::Rename(const std::string& from, const std::string& to) {
  // Before is told the target only; a rule that goes by path does not see from.
  if (const int error = Before({FileOp::Rename, to})) return error;
  return inner_->Rename(from, to);
}

int ForwardingFiles::CopyPermissions(const std::string& from, const std::string& to) {
  // As in Rename, the path reported is the file that changes.
  if (const int error = Before({FileOp::CopyPermissions, to})) return error;
  return inner_->CopyPermissions(from, to);
}

}  // namespace tui::platform
