#include "tui/pinned_file.h"

#include "tui/paths.h"

namespace tui {

namespace {

PinResult Pin(Files::Handle dir, std::string& name, Access access, OpenFile& file, FileStatus& status,
              Files::Handle& linkDir) {
  Files& files = FileServices();
  if (files.OpenIn(dir, name, access, file.Handle(), status) == DosOk) return PinResult::Pinned;
  // Why it did not open: only then is the name looked at.
  FileStatus found;
  if (files.StatusIn(dir, name, found) != DosOk) return PinResult::Missing;
  if (found.Linked && linkDir == Files::NoHandle) {
    std::string target;
    if (files.FollowLink(dir, name, linkDir, target) != DosOk) return PinResult::Missing;
    name = target;
    return Pin(linkDir, name, access, file, status, linkDir);
  }
  return found.Kind == tui::platform::EntryKind::OrdinaryFile ? PinResult::Unreadable : PinResult::Missing;
}

}  // namespace

PinResult PinFile(const std::string& path, Access access, Files::Handle& dir, std::string& name, OpenFile& file,
                  FileStatus& status) {
  Files& files = FileServices();
  OpenFile folder;
  if (files.OpenDirectory(DirOf(path), folder.Handle()) != DosOk) return PinResult::Missing;
  const std::string typed = NameExtOf(path);
  // A hidden file counts as missing, as on DOS.
  if (typed.empty() || typed[0] == '.') return PinResult::Missing;
  // The name as typed first; only where it is missing, in another case.
  std::string found = typed;
  OpenFile linked;  // the directory a link led to, which is held instead
  PinResult result = Pin(folder.Handle(), found, access, file, status, linked.Handle());
  if (result == PinResult::Missing && !linked.IsOpen()) {
    found = files.NameIn(folder.Handle(), typed);
    if (found != typed) result = Pin(folder.Handle(), found, access, file, status, linked.Handle());
  }
  if (result != PinResult::Pinned) return result;
  OpenFile& held = linked.IsOpen() ? linked : folder;
  dir = held.Release();
  name = found;
  return result;
}

}  // namespace tui
