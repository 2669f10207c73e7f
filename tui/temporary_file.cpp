#include "tui/temporary_file.h"

#include <algorithm>

namespace tui {

TemporaryFile::TemporaryFile(std::string target, AtLink atLink)
    : target_(atLink == AtLink::Follow ? FileServices().LinkTarget(target) : std::move(target)) {}

DosError TemporaryFile::CreateBeside() {
  Files& files = FileServices();
  // What a killed save left beside Target goes now; it is never used again.
  static_cast<void>(files.RemoveStaleTemporaries(target_));
  const DosError error = files.CreateTemporaryBeside(target_, file_.Handle(), path_, named_);
  owned_ = error == DosOk;
  inPlace_ = false;
  refused_ = false;
  return error;
}

DosError TemporaryFile::CreateInPlace() {
  Files& files = FileServices();
  path_ = target_;
  inPlace_ = true;
  refused_ = false;
  position_ = touchedEnd_ = 0;
  resized_ = false;
  old_.clear();
  created_ = false;
  DosError error = files.OpenForRewrite(target_, file_.Handle(), created_);
  owned_ = error == DosOk;
  if (error == DosOk) error = ReadToEnd(file_.Handle(), old_);
  if (error == DosOk) error = files.Seek(file_.Handle(), 0);
  if (error != DosOk) static_cast<void>(Discard());  // nothing was written yet
  return error;
}

DosError TemporaryFile::KeepOwnerOf(const std::string& file) {
  return FileServices().KeepOwner(file_.Handle(), file);
}

DosError TemporaryFile::Write(const void* buffer, std::size_t count, std::size_t& moved) {
  const DosError error = FileServices().Write(file_.Handle(), buffer, count, moved);
  // A failed write may have changed any byte it was given.
  touchedEnd_ = std::max(touchedEnd_, position_ + (error == DosOk ? moved : count));
  position_ += moved;
  return error;
}

DosError TemporaryFile::Commit() {
  refused_ = false;
  return inPlace_ ? CommitInPlace() : CommitBeside();
}

DosError TemporaryFile::CommitBeside() {
  Files& files = FileServices();
  // The new contents are on the disk before the rename makes them Target.
  DosError error = files.Flush(file_.Handle());
  if (error == DosOk) {
    error = files.Link(file_.Handle(), path_);
    if (error == DosOk) named_ = true;
    refused_ = error == DosAccessDenied;
  }
  const DosError closeError = file_.Close();
  if (error == DosOk) error = closeError;
  if (error != DosOk) return error;
  error = files.Rename(path_, target_);
  refused_ = error == DosAccessDenied;
  if (error != DosOk) return error;
  owned_ = false;
  return files.SyncDirectory(target_);
}

DosError TemporaryFile::CommitInPlace() {
  Files& files = FileServices();
  // Only now is the file cut (or grown) to what was written.
  resized_ = true;
  DosError error = files.SetSize(file_.Handle(), position_);
  if (error == DosOk) error = files.Flush(file_.Handle());
  const DosError closeError = file_.Close();
  if (error == DosOk) error = closeError;
  if (error == DosOk) owned_ = false;
  return error;
}

DosError TemporaryFile::PutBackOldBytes() {
  Files& files = FileServices();
  bool created = false;
  DosError error = file_.IsOpen() ? DosOk : files.OpenForRewrite(path_, file_.Handle(), created);
  // Only the bytes the writes reached are written again, so a write that failed at a
  // size limit is undone below that limit; after a change of size, all of them.
  const std::uint64_t end = resized_ ? old_.size() : std::min<std::uint64_t>(touchedEnd_, old_.size());
  if (error == DosOk && end > 0) error = files.Seek(file_.Handle(), 0);
  if (error == DosOk && end > 0) {
    std::size_t moved = 0;
    error = files.Write(file_.Handle(), old_.data(), static_cast<std::size_t>(end), moved);
    if (error == DosOk && moved != end) error = DosDiskWriteError;
  }
  if (error == DosOk && (resized_ || touchedEnd_ > old_.size())) error = files.SetSize(file_.Handle(), old_.size());
  if (error == DosOk && (resized_ || touchedEnd_ > 0)) error = files.Flush(file_.Handle());
  const DosError closeError = file_.Close();
  return error != DosOk ? error : closeError;
}

DosError TemporaryFile::Discard() {
  if (!owned_) return file_.Close();
  owned_ = false;
  Files& files = FileServices();
  if (inPlace_ && !created_) return PutBackOldBytes();
  DosError error = file_.Close();
  // A nameless file is gone once closed; a named one, or a Target made here, is removed.
  if (inPlace_ || named_) {
    const DosError deleteError = files.Delete(path_);
    if (error == DosOk) error = deleteError;
  }
  return error;
}

}  // namespace tui
