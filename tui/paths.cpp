#include "tui/paths.h"

#include "tui/host.h"

namespace tui {

namespace {

bool HasWildcard(const std::string& path) { return path.find_first_of("?*") != std::string::npos; }

bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

std::string WithoutTrailingSlashes(std::string path) {
  while (!path.empty() && path.back() == '/') path.pop_back();
  return path;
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
  platform::DirEntry entry;
  // The parent of an existing directory exists: any entry in it will do.
  if (EndsWith(p, "..")) return FileServices().FindFirstEntry(p + "/*.*", platform::AttrAnyEntry, entry) == DosOk;
  if (HasWildcard(p) || p.empty()) return false;
  return FileServices().FindFirstEntry(p, platform::AttrAnyEntry, entry) == DosOk &&
         (entry.Attr & platform::AttrDirectory) != 0;
}

bool FileExists(const std::string& path) {
  if (HasWildcard(path)) return false;
  platform::DirEntry entry;
  // The mask admits directories and ordinary files only, so hidden and system
  // entries count as missing.
  return FileServices().FindFirstEntry(path, platform::AttrDirectory, entry) == DosOk &&
         (entry.Attr & platform::AttrDirectory) == 0;
}

bool PathExists(const std::string& path) {
  if (HasWildcard(path) || path.empty()) return false;
  const std::string p = WithoutTrailingSlashes(path);
  if (p.empty()) return true;  // the root
  // A drive ("C:") and a parent ("x/..") exist as directories or not at all; for any
  // other name one look for an entry of any kind answers, directories included.
  const bool special = (p.size() == 2 && p[1] == ':') || EndsWith(p, "..");
  if (special && DirExists(p)) return true;
  platform::DirEntry entry;
  return FileServices().FindFirstEntry(p, platform::AttrAnyEntry, entry) == DosOk;
}

std::string DirOf(const std::string& path) { return platform::SplitPath(path).Dir; }

std::string NameExtOf(const std::string& path) {
  const platform::PathParts parts = platform::SplitPath(path);
  return parts.Name + parts.Ext;
}

std::string NameOf(const std::string& path) { return platform::SplitPath(path).Name; }

}  // namespace tui
