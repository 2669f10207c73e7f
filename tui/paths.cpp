#include "tui/paths.h"

#include "tui/host.h"

namespace tui {

namespace {

// What Path leads to, its last name matched as the file services match it; Other
// when nothing answers. "?" and "*" are ordinary characters of a host name, so the
// look-up is of the name itself, never a search.
platform::EntryKind KindOf(const std::string& path) {
  platform::FileStatus status;
  if (FileServices().Status(path, status) != DosOk) return platform::EntryKind::Other;
  return status.Kind;
}

}  // namespace

bool DriveExists(char drive) {
  if (drive >= 'a' && drive <= 'z') drive = static_cast<char>(drive - 'a' + 'A');
  if (drive < 'A' || drive > 'Z') return false;
  return FileServices().DriveSize(drive - 'A' + 1) > 0;
}

bool DirExists(const std::string& path) {
  const std::string p = WithoutTrailingSlashes(path);
  if (p.size() == 2 && p[1] == ':') return DriveExists(p[0]);
  // "x/.." is looked up as it is: the parent of an existing directory exists.
  return !p.empty() && KindOf(p) == platform::EntryKind::Directory;
}

bool FileExists(const std::string& path) {
  // Hidden files, directories and anything else count as missing, as for a search
  // whose mask admits directories and ordinary files only.
  const std::string name = NameExtOf(path);
  return !name.empty() && name[0] != '.' && KindOf(path) == platform::EntryKind::OrdinaryFile;
}

bool PathExists(const std::string& path) {
  if (path.empty()) return false;
  const std::string p = WithoutTrailingSlashes(path);
  return p.empty() || FileServices().ExistsAsTyped(p);  // empty: the root
}

std::string WithoutTrailingSlashes(std::string path) {
  while (!path.empty() && path.back() == '/') path.pop_back();
  return path;
}

std::string DirOf(const std::string& path) { return platform::SplitPath(path).Dir; }

std::string NameExtOf(const std::string& path) {
  const platform::PathParts parts = platform::SplitPath(path);
  return parts.Name + parts.Ext;
}

std::string NameOf(const std::string& path) { return platform::SplitPath(path).Name; }

}  // namespace tui
