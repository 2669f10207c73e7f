#include "tui/temporary_file.h"

namespace tui {

DosError TemporaryFile::CreateBeside() {
  const DosError error = FileServices().CreateTemporaryBeside(target_, file_.Handle(), path_);
  owned_ = error == DosOk;
  inPlace_ = false;
  return error;
}

DosError TemporaryFile::CreateInPlace() {
  const DosError error = FileServices().Create(target_, file_.Handle());
  path_ = target_;
  owned_ = error == DosOk;
  inPlace_ = true;
  return error;
}

DosError TemporaryFile::Commit(const std::string& modeOf) {
  Files& files = FileServices();
  // Beside Target, the new contents are on the disk before the rename makes them Target.
  DosError error = inPlace_ ? DosOk : files.Flush(file_.Handle());
  const DosError closeError = file_.Close();
  if (error == DosOk) error = closeError;
  if (error == DosOk && !inPlace_) error = files.CopyPermissions(modeOf, path_);
  if (error == DosOk && !inPlace_) error = files.Rename(path_, target_);
  if (error == DosOk) owned_ = false;
  return error;
}

DosError TemporaryFile::Discard() {
  DosError error = file_.Close();
  if (owned_) {
    owned_ = false;
    const DosError deleteError = FileServices().Delete(path_);
    if (error == DosOk) error = deleteError;
  }
  return error;
}

}  // namespace tui
