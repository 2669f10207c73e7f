#include "tui/platform/host_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <system_error>
#include <vector>

namespace tui::platform {

PathParts SplitPath(const std::string& path) {
  PathParts parts;
  const auto slash = path.rfind('/');
  const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  parts.Dir = path.substr(0, nameStart);
  const auto dot = path.find('.', nameStart);
  parts.Name = path.substr(nameStart, dot == std::string::npos ? std::string::npos : dot - nameStart);
  if (dot != std::string::npos) parts.Ext = path.substr(dot);
  return parts;
}

namespace {

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  }
  return true;
}

bool HasWildcard(const std::string& name) { return name.find_first_of("*?") != std::string::npos; }

// "*" matches any run of characters and "?" any one, ignoring ASCII case. "*.*" is
// every name, with or without a dot, as on DOS.
bool MatchesWildcard(const std::string& pattern, const std::string& name) {
  if (pattern == "*.*") return true;
  std::size_t p = 0, n = 0, starP = std::string::npos, starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || LowerAscii(pattern[p]) == LowerAscii(name[n]))) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == '*') {
      starP = p++;
      starN = n;
    } else if (starP != std::string::npos) {
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

// The directory part to hand to opendir: "." for a bare name.
std::string ListedDir(const std::string& dirPart) { return dirPart.empty() ? "." : dirPart; }

// The entries of a directory in byte order, so "the first" is the same on every run.
// False when the directory cannot be read.
bool ListDirectory(const std::string& dir, std::vector<std::string>& names) {
  DIR* stream = opendir(ListedDir(dir).c_str());
  if (stream == nullptr) return false;
  while (const dirent* entry = readdir(stream)) names.emplace_back(entry->d_name);
  closedir(stream);
  std::sort(names.begin(), names.end());
  return true;
}

bool Exists(const std::string& path) {
  struct stat st{};
  return lstat(path.c_str(), &st) == 0;
}

// False when no entry of Dir can equal Name ignoring case: a name of few letters is
// looked up in each of its other case forms, which costs less than reading the
// directory (a switch such as "/NS" is looked up so, and "/" may be large). A name
// with more letters is assumed to have a match.
bool MayMatchInOtherCase(const std::string& dir, const std::string& name) {
  constexpr std::size_t MostLettersTried = 4;
  std::vector<std::size_t> letters;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char lower = LowerAscii(name[i]);
    if (lower >= 'a' && lower <= 'z') letters.push_back(i);
  }
  if (letters.size() > MostLettersTried) return true;
  std::string form = name;
  for (unsigned mask = 1; mask < (1u << letters.size()); ++mask) {
    for (std::size_t k = 0; k < letters.size(); ++k) {
      const char c = name[letters[k]];
      form[letters[k]] = (mask >> k) & 1u ? static_cast<char>(c ^ 0x20) : c;  // 0x20: the other case
    }
    if (Exists(dir + form)) return true;
  }
  return false;
}

// The path with its last name as the directory stores it: the exact name when it
// exists, else the first entry equal ignoring case, else the path unchanged.
std::string Resolve(const std::string& path) {
  const PathParts parts = SplitPath(path);
  const std::string name = parts.Name + parts.Ext;
  if (name.empty() || Exists(path)) return path;
  if (!MayMatchInOtherCase(parts.Dir, name)) return path;
  std::vector<std::string> names;
  if (!ListDirectory(parts.Dir, names)) return path;
  for (const auto& candidate : names) {
    if (EqualIgnoringCase(candidate, name)) return parts.Dir + candidate;
  }
  return path;
}

// A symbolic link is replaced through: what is written in its place goes where the
// link points, so a directory file kept behind a link stays behind it.
std::string ThroughLink(const std::string& path) {
  struct stat st{};
  if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
  std::unique_ptr<char, decltype(&free)> real(realpath(path.c_str(), nullptr), &free);
  return real ? std::string(real.get()) : path;
}

bool IsDirectory(const std::string& path) {
  struct stat st{};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The DOS error number for a failed call on Path.
DosError DosErrorOf(int error, const std::string& path) {
  switch (error) {
    case ENOENT:
      // DOS tells a missing file in an existing directory from a missing directory.
      return IsDirectory(ListedDir(SplitPath(path).Dir)) ? DosFileNotFound : DosPathNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return DosPathNotFound;
    case EMFILE:
    case ENFILE:
      return DosTooManyOpenFiles;
    case EBADF:
      return DosInvalidHandle;
    case ENOMEM:
      return DosNotEnoughMemory;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
    case EIO:
      return DosDiskWriteError;
    default:  // EACCES, EPERM, EROFS, EISDIR, ETXTBSY, EEXIST, EBUSY, ...
      return DosAccessDenied;
  }
}

std::uint8_t AttributesOf(const std::string& path, const std::string& name) {
  std::uint8_t attr = 0;
  struct stat st{};
  // A link counts as what it points at; a dangling one is neither file nor directory.
  if (stat(path.c_str(), &st) != 0) {
    attr |= AttrSystem;
  } else if (S_ISDIR(st.st_mode)) {
    attr |= AttrDirectory;
  } else if (!S_ISREG(st.st_mode)) {
    attr |= AttrSystem;
  }
  if (!name.empty() && name[0] == '.') attr |= AttrHidden;
  if (faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) attr |= AttrReadOnly;
  return attr;
}

// Entries with the hidden, system or directory bit are found only when the mask has it.
bool FitsMask(std::uint8_t attr, std::uint8_t mask) {
  constexpr std::uint8_t special = AttrHidden | AttrSystem | AttrDirectory;
  return (attr & special & ~mask) == 0;
}

// Opens an ordinary file without blocking on a FIFO or device, then restores
// blocking mode. Anything else is refused with "access denied".
DosError OpenRegular(const std::string& path, int flags, int& fd) {
  struct stat st{};
  if (stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return DosAccessDenied;
  fd = open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
  if (fd < 0) return DosErrorOf(errno, path);
  // Checked again on the open file: the entry may have changed since the stat.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    fd = -1;
    return DosAccessDenied;
  }
  const int status = fcntl(fd, F_GETFL);
  if (status >= 0) fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
  return DosOk;
}

}  // namespace

HostFiles::~HostFiles() {
  for (const Handle handle : open_) close(handle);
}

DosError HostFiles::Adopt(int fd, Handle& handle) {
  open_.insert(fd);
  handle = fd;
  return DosOk;
}

DosError HostFiles::Open(const std::string& path, Handle& handle) {
  handle = NoHandle;
  int fd = -1;
  const DosError error = OpenRegular(Resolve(path), O_RDWR, fd);
  return error != DosOk ? error : Adopt(fd, handle);
}

DosError HostFiles::Create(const std::string& path, Handle& handle) {
  handle = NoHandle;
  int fd = -1;
  const DosError error = OpenRegular(Resolve(path), O_RDWR | O_CREAT | O_TRUNC, fd);
  return error != DosOk ? error : Adopt(fd, handle);
}

DosError HostFiles::Read(Handle handle, void* buffer, std::size_t count, std::size_t& moved) {
  moved = 0;
  if (!Owns(handle)) return DosInvalidHandle;
  auto* bytes = static_cast<char*>(buffer);
  while (moved < count) {
    const ssize_t got = read(handle, bytes + moved, count - moved);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      return moved > 0 ? DosOk : (errno == EBADF ? DosInvalidHandle : DosDiskReadError);
    }
    moved += static_cast<std::size_t>(got);
  }
  return DosOk;
}

DosError HostFiles::Write(Handle handle, const void* buffer, std::size_t count, std::size_t& moved) {
  moved = 0;
  if (!Owns(handle)) return DosInvalidHandle;
  const auto* bytes = static_cast<const char*>(buffer);
  while (moved < count) {
    const ssize_t put = write(handle, bytes + moved, count - moved);
    if (put > 0) {
      moved += static_cast<std::size_t>(put);
      continue;
    }
    if (put < 0 && errno == EINTR) continue;
    // A full disk or the size limit: the short count is the answer, as on DOS.
    if (put == 0 || errno == ENOSPC || errno == EFBIG || errno == EDQUOT) return DosOk;
    return errno == EBADF ? DosInvalidHandle : DosDiskWriteError;
  }
  return DosOk;
}

DosError HostFiles::Close(Handle handle) {
  if (!Owns(handle)) return DosInvalidHandle;
  open_.erase(handle);
  // The descriptor is gone even when close reports an error; EINTR is not retried.
  if (close(handle) != 0 && errno != EINTR) return DosErrorOf(errno, {});
  return DosOk;
}

DosError HostFiles::Delete(const std::string& path) {
  const std::string actual = Resolve(path);
  struct stat st{};
  if (lstat(actual.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return DosAccessDenied;
  if (unlink(actual.c_str()) != 0) return DosErrorOf(errno, actual);
  return DosOk;
}

DosError HostFiles::FindFirstEntry(const std::string& pattern, std::uint8_t mask, DirEntry& found) {
  const PathParts parts = SplitPath(pattern);
  const std::string name = parts.Name + parts.Ext;
  if (name.empty()) return DosFileNotFound;
  if (!HasWildcard(name)) {
    const std::string actual = Resolve(pattern);
    if (!Exists(actual)) return DosErrorOf(ENOENT, actual);
    const std::uint8_t attr = AttributesOf(actual, SplitPath(actual).Name + SplitPath(actual).Ext);
    if (!FitsMask(attr, mask)) return DosFileNotFound;
    found = DirEntry{attr, actual.substr(parts.Dir.size())};
    return DosOk;
  }
  std::vector<std::string> names;
  if (!ListDirectory(parts.Dir, names)) return DosPathNotFound;
  for (const auto& candidate : names) {
    if (!MatchesWildcard(name, candidate)) continue;
    const std::uint8_t attr = AttributesOf(parts.Dir + candidate, candidate);
    if (!FitsMask(attr, mask)) continue;
    found = DirEntry{attr, candidate};
    return DosOk;
  }
  return DosNoMoreFiles;
}

std::int32_t HostFiles::DriveSize(int) { return -1; }

std::string HostFiles::FullPath(const std::string& name) {
  if (!name.empty() && name[0] == '/') return name;
  std::error_code error;
  std::string dir = std::filesystem::current_path(error).string();
  if (error) return name;
  if (dir.empty() || dir.back() != '/') dir += '/';
  return dir + name;
}

DosError HostFiles::CreateTemporaryBeside(const std::string& path, Handle& handle,
                                     std::string& temporaryPath) {
  handle = NoHandle;
  const PathParts parts = SplitPath(ThroughLink(Resolve(path)));
  // A hidden name, so the half-written file never passes for the real one.
  std::string pattern = parts.Dir + "." + parts.Name + parts.Ext + ".XXXXXX";
  const int fd = mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) return DosErrorOf(errno, path);
  temporaryPath = pattern;
  return Adopt(fd, handle);
}

DosError HostFiles::Flush(Handle handle) {
  if (!Owns(handle)) return DosInvalidHandle;
  // A file system that cannot sync (EINVAL) has nothing more to write through.
  if (fsync(handle) != 0 && errno != EINVAL && errno != EROFS) return DosErrorOf(errno, {});
  return DosOk;
}

DosError HostFiles::Rename(const std::string& from, const std::string& to) {
  // The target keeps the name it already has on disk, whatever its case.
  const std::string source = Resolve(from);
  const std::string target = ThroughLink(Resolve(to));
  if (rename(source.c_str(), target.c_str()) != 0) return DosErrorOf(errno, source);
  return DosOk;
}

DosError HostFiles::CopyPermissions(const std::string& from, const std::string& to) {
  struct stat st{};
  const std::string source = Resolve(from);
  if (stat(source.c_str(), &st) != 0) return DosErrorOf(errno, source);
  const std::string target = Resolve(to);
  if (chmod(target.c_str(), st.st_mode & 07777) != 0) return DosErrorOf(errno, target);
  return DosOk;
}

std::unique_ptr<Files> MakeHostFiles() { return std::make_unique<HostFiles>(); }

}  // namespace tui::platform
