#include "tui/platform/files/host_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <system_error>
#include <vector>

#include "tui/platform/files/file_names.h"

namespace tui::platform {

namespace {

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
    const char c = name[i];
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) letters.push_back(i);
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
// AsTyped tells that the exact name was found, so the caller need not look again.
std::string Resolve(const std::string& path, bool& asTyped) {
  const PathParts parts = SplitPath(path);
  const std::string name = parts.Name + parts.Ext;
  asTyped = !name.empty() && Exists(path);
  if (name.empty() || asTyped) return path;
  if (!MayMatchInOtherCase(parts.Dir, name)) return path;
  std::vector<std::string> names;
  if (!ListDirectory(parts.Dir, names)) return path;
  for (const auto& candidate : names) {
    if (EqualIgnoringCase(candidate, name)) return parts.Dir + candidate;
  }
  return path;
}

std::string Resolve(const std::string& path) {
  bool asTyped = false;
  return Resolve(path, asTyped);
}

// Where a symbolic link leads: a directory file kept behind a link is replaced
// there, so the link stays.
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
  // Blocking again: F_SETFL takes only the status flags (O_APPEND among them) from
  // Flags and keeps the rest, so the file's flags are those of the open without
  // O_NONBLOCK, and no F_GETFL is needed to learn them.
  fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return DosOk;
}


// Six letters or digits that no one can guess.
std::string RandomSuffix() {
  std::uint64_t bits = 0;
  if (getrandom(&bits, sizeof bits, 0) != static_cast<ssize_t>(sizeof bits)) {
    // No random source: the time and the process still make a name unlikely to be taken.
    bits = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
           (static_cast<std::uint64_t>(getpid()) << 40);
  }
  return TemporarySuffix(bits);
}

// A nameless file can be given a name only through /proc/self/fd (linkat with
// AT_EMPTY_PATH needs a privilege).
bool CanLinkByDescriptor() { return access("/proc/self/fd", X_OK) == 0; }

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
  nameless_.erase(handle);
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
    bool asTyped = false;
    const std::string actual = Resolve(pattern, asTyped);
    if (!asTyped && !Exists(actual)) return DosErrorOf(ENOENT, actual);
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

bool HostFiles::ExistsAsTyped(const std::string& path) { return Exists(path); }

DosError HostFiles::Status(const std::string& path, FileStatus& status) {
  const std::string actual = Resolve(path);
  struct stat st{};
  if (lstat(actual.c_str(), &st) != 0) return DosErrorOf(errno, actual);
  status = FileStatus{};
  status.Linked = S_ISLNK(st.st_mode);
  if (status.Linked && stat(actual.c_str(), &st) != 0) return DosOk;
  status.Kind = S_ISREG(st.st_mode)   ? EntryKind::OrdinaryFile
                : S_ISDIR(st.st_mode) ? EntryKind::Directory
                                      : EntryKind::Other;
  status.Size = static_cast<std::uint64_t>(st.st_size);
  status.ModifiedNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
  status.Owner = st.st_uid;
  status.Group = st.st_gid;
  status.Mode = st.st_mode & 07777;
  status.Links = static_cast<std::uint32_t>(st.st_nlink);
  return DosOk;
}

std::string HostFiles::LinkTarget(const std::string& path) { return ThroughLink(Resolve(path)); }

DosError HostFiles::CreateTemporaryBeside(const std::string& path, Handle& handle, std::string& temporaryPath,
                                          bool& named) {
  handle = NoHandle;
  const PathParts parts = SplitPath(Resolve(path));
  // A hidden name, so the half-written file never passes for the real one.
  const std::string prefix = parts.Dir + TemporaryPrefix(parts.Name + parts.Ext);
  const bool nameless = names_ == TemporaryNames::NamelessWherePossible && CanLinkByDescriptor();
  int fd = -1;
  if (nameless) fd = open(ListedDir(parts.Dir).c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  named = fd < 0;
  std::string name;
  for (int attempt = 0; attempt < 100; ++attempt) {
    name = prefix + RandomSuffix();
    if (!named) {
      if (!Exists(name)) break;
      continue;
    }
    fd = open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0 || errno != EEXIST) break;
  }
  if (fd < 0) return DosErrorOf(errno, path);
  // Held until the file is closed: a save that lives keeps its file from the
  // clean-up of the next one.
  flock(fd, LOCK_EX | LOCK_NB);
  temporaryPath = name;
  if (!named) nameless_.insert(fd);
  return Adopt(fd, handle);
}

DosError HostFiles::Link(Handle handle, const std::string& temporaryPath) {
  if (!Owns(handle)) return DosInvalidHandle;
  if (nameless_.count(handle) == 0) return DosOk;
  const std::string self = "/proc/self/fd/" + std::to_string(handle);
  if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temporaryPath.c_str(), AT_SYMLINK_FOLLOW) != 0)
    return DosErrorOf(errno, temporaryPath);
  nameless_.erase(handle);
  return DosOk;
}

DosError HostFiles::RemoveStaleTemporaries(const std::string& path) {
  const PathParts parts = SplitPath(Resolve(path));
  const std::string prefix = TemporaryPrefix(parts.Name + parts.Ext);
  std::vector<std::string> names;
  if (!ListDirectory(parts.Dir, names)) return DosOk;
  DosError first = DosOk;
  for (const std::string& name : names) {
    if (!IsTemporaryName(name, prefix)) continue;
    const std::string full = parts.Dir + name;
    const int fd = open(full.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) continue;  // not ours to judge
    struct stat held{}, listed{};
    // Unlocked, it belongs to no running save; the name must still be that file.
    const bool stale = fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0 &&
                       lstat(full.c_str(), &listed) == 0 && listed.st_ino == held.st_ino &&
                       listed.st_dev == held.st_dev;
    if (stale && unlink(full.c_str()) != 0 && first == DosOk) first = DosErrorOf(errno, full);
    close(fd);
  }
  return first;
}

DosError HostFiles::KeepOwner(Handle handle, const std::string& of) {
  if (!Owns(handle)) return DosInvalidHandle;
  const std::string source = Resolve(of);
  struct stat wanted{}, mine{};
  if (stat(source.c_str(), &wanted) != 0) return DosErrorOf(errno, source);
  if (fstat(handle, &mine) != 0) return DosErrorOf(errno, {});
  DosError error = DosOk;
  if ((wanted.st_uid != mine.st_uid || wanted.st_gid != mine.st_gid) &&
      fchown(handle, wanted.st_uid, wanted.st_gid) != 0) {
    error = DosErrorOf(errno, {});
    // The group alone may be allowed (a member of it saving another's file); where
    // it is not either, the file keeps the saving user's group. Access is denied
    // either way.
    if (wanted.st_gid != mine.st_gid && fchown(handle, static_cast<uid_t>(-1), wanted.st_gid) != 0)
      error = DosErrorOf(errno, {});
  }
  // After the owner: a change of owner clears the set-id bits.
  if (fchmod(handle, wanted.st_mode & 07777) != 0) return DosErrorOf(errno, {});
  return error;
}

DosError HostFiles::OpenForRewrite(const std::string& path, Handle& handle, bool& created) {
  handle = NoHandle;
  created = false;
  const std::string actual = Resolve(path);
  struct stat st{};
  if (lstat(actual.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) return DosAccessDenied;
  int fd = -1;
  DosError error = OpenRegular(actual, O_RDWR | O_NOFOLLOW, fd);
  if (error == DosFileNotFound) {
    error = OpenRegular(actual, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, fd);
    created = error == DosOk;
  }
  // A link put there since the look above is refused all the same.
  if (error == DosPathNotFound && errno == ELOOP) return DosAccessDenied;
  return error != DosOk ? error : Adopt(fd, handle);
}

DosError HostFiles::Seek(Handle handle, std::uint64_t offset) {
  if (!Owns(handle)) return DosInvalidHandle;
  if (lseek(handle, static_cast<off_t>(offset), SEEK_SET) < 0) return DosErrorOf(errno, {});
  return DosOk;
}

DosError HostFiles::SetSize(Handle handle, std::uint64_t size) {
  if (!Owns(handle)) return DosInvalidHandle;
  while (ftruncate(handle, static_cast<off_t>(size)) != 0) {
    if (errno != EINTR) return DosErrorOf(errno, {});
  }
  return DosOk;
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
  const std::string target = Resolve(to);
  if (rename(source.c_str(), target.c_str()) != 0) return DosErrorOf(errno, source);
  return DosOk;
}

DosError HostFiles::SyncDirectory(const std::string& path) {
  const std::string dir = ListedDir(SplitPath(Resolve(path)).Dir);
  const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return DosErrorOf(errno, path);
  DosError error = DosOk;
  if (fsync(fd) != 0 && errno != EINVAL && errno != EROFS) error = DosErrorOf(errno, {});
  close(fd);
  return error;
}

std::unique_ptr<Files> MakeHostFiles() { return std::make_unique<HostFiles>(); }

}  // namespace tui::platform
