/*
 * Carries out the file services with POSIX calls and turns errno into DOS error numbers. Path
 * calls first find a place, meaning an open directory and a name in it, and then work relative to
 * that; the calls that take a directory handle go straight to the *at functions. A handle is the
 * descriptor itself. Adopt records it in open_, directories are also noted in dirs_ and temporary
 * files without a name in nameless_, and Close takes it out of all three. Methods given a handle
 * check it against these records before they use it, so a foreign descriptor number gets
 * DosInvalidHandle.
 */
#include "tui/platform/files/host_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <limits>
#include <memory>
#include <system_error>
#include <vector>

#include "tui/platform/files/file_names.h"
#include "tui/platform/files/host_paths.h"
#include "tui/platform/files/host_temporaries.h"

namespace tui::platform {

namespace {

// The DOS error number for a failed call (Error is the errno it set). A missing name
// in a directory that exists is 2; where the directory is missing too, 3.
DosError DosErrorOf(int error, bool directoryExists = true) {
  // Write errors are the only disk errors told here; Read gives its own number for a failed read.
  // An errno not listed becomes access denied, so a new case is needed only where a caller must
  // tell it apart.
  switch (error) {
    case ENOENT:
      return directoryExists ? DosFileNotFound : DosPathNotFound;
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

DosError DosErrorAt(int error, const PathPlace& place) {
  // Only ENOENT has two meanings, so the directory is looked at for that one alone. With "/x"
  // missing, "/x/a" gives 3; with "/x" present, it gives 2.
  return DosErrorOf(error, error != ENOENT || place.DirectoryExists());
}

// Linked stays false, since a stat result that followed a link cannot show it. Callers that looked
// at the name itself set it afterwards. A link's own status comes out as EntryKind::Other.
FileStatus StatusFrom(const struct stat& st) {
  FileStatus status;
  status.Kind = S_ISREG(st.st_mode)   ? EntryKind::OrdinaryFile
                : S_ISDIR(st.st_mode) ? EntryKind::Directory
                                      : EntryKind::Other;
  status.Device = st.st_dev;
  status.Inode = st.st_ino;
  status.Size = static_cast<std::uint64_t>(st.st_size);
  // Widened to 64 bits before the multiplication, so the product does not overflow where time_t is
  // narrower. 2 s and 5 ns give 2000000005.
  status.ModifiedNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
  status.ChangedNs = static_cast<std::int64_t>(st.st_ctim.tv_sec) * 1'000'000'000 + st.st_ctim.tv_nsec;
  status.Owner = st.st_uid;
  status.Group = st.st_gid;
  status.Mode = st.st_mode & 07777;
  status.Links = static_cast<std::uint32_t>(st.st_nlink);
  return status;
}

std::uint8_t AttributesOf(const PathPlace& place) {
  std::uint8_t attr = 0;
  struct stat st{};
  // A link counts as what it points at; a dangling one is neither file nor directory.
  if (fstatat(place.Dir(), place.Arg().c_str(), &st, 0) != 0) {
    attr |= AttrSystem;
  } else if (S_ISDIR(st.st_mode)) {
    attr |= AttrDirectory;
  } else if (!S_ISREG(st.st_mode)) {
    attr |= AttrSystem;
  }
  if (!place.Name().empty() && place.Name()[0] == '.') attr |= AttrHidden;
  // AT_EACCESS asks with the effective user and group, the ones an open would use; plain access
  // rules go by the real ones. The test follows links, so a dangling link also counts as
  // read-only.
  if (faccessat(place.Dir(), place.Arg().c_str(), W_OK, AT_EACCESS) != 0) attr |= AttrReadOnly;
  return attr;
}

// Opens the ordinary file Name in Dir without blocking on a FIFO (O_NONBLOCK makes
// no difference to an ordinary file's reads and writes); anything else is refused
// with "access denied". Error is errno of the call that failed; St the file's status.
int OpenRegular(int dir, const std::string& name, int flags, int& error, struct stat& st) {
  // O_NOCTTY keeps a terminal opened by mistake from becoming the controlling one. The mode 0666
  // matters only with O_CREAT and is narrowed by the umask.
  Descriptor fd(AboveStandardStreams(openat(dir, name.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666)));
  if (!fd) {
    error = errno;
    return -1;
  }
  // The type is taken from the open descriptor and not from the name, so a name changed just
  // before the open cannot pass off another kind of entry.
  if (fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode)) {
    error = EACCES;
    return -1;
  }
  return fd.Release();
}

int OpenRegular(int dir, const std::string& name, int flags, int& error) {
  struct stat st{};
  return OpenRegular(dir, name, flags, error, st);
}

// As OpenRegular, but a path that names a device is refused before the open, where
// opening it could have an effect (a link may lead anywhere).
int OpenRegularPath(const PathPlace& place, int flags, int& error) {
  struct stat st{};
  // A failed look-up is no reason to stop: the file may be missing because Create is about to make
  // it. OpenRegular checks the type again after the open, which covers a name that changes in
  // between.
  if (fstatat(place.Dir(), place.Arg().c_str(), &st, 0) == 0 && !S_ISREG(st.st_mode)) {
    error = EACCES;
    return -1;
  }
  return OpenRegular(place.Dir(), place.Arg(), flags, error);
}

// Writes the open file or directory through to the disk. A file system that cannot
// sync (EINVAL) has nothing more to write through.
DosError SyncThrough(int fd) {
  if (fsync(fd) != 0) {
    const int error = errno;
    if (error != EINVAL && error != EROFS) return DosErrorOf(error);
  }
  return DosOk;
}

// The handler may interrupt code that is about to read errno, so the value is put back after
// unlinkat. The function needs no object, only the descriptor and the name.
void RemoveInSignal(Files::Handle dir, const char* name) {
  const int saved = errno;
  unlinkat(dir, name, 0);
  errno = saved;
}

}  // namespace

HostFiles::~HostFiles() {
  // Directories and nameless files are in open_ as well, so walking this one set closes them too.
  for (const Handle handle : open_) close(handle);
}

// A descriptor that is not passed through here would not be closed by the destructor. Ownership
// moves to this object, and the caller closes it with Close.
Files::Handle HostFiles::Adopt(int fd) {
  open_.insert(fd);
  return fd;
}

DosError HostFiles::OpenPath(const std::string& path, int flags, Handle& handle) {
  // Set first, so that a caller sees NoHandle after any failure below.
  handle = NoHandle;
  PathPlace place;
  if (!place.Find(path)) return DosErrorOf(errno);
  // Swaps the typed name for the stored one where an entry matches. When none does, the typed name
  // stays, which is what lets Create make a new file under it.
  place.Resolve();
  int error = 0;
  const int fd = OpenRegularPath(place, flags, error);
  if (fd < 0) return DosErrorAt(error, place);
  handle = Adopt(fd);
  return DosOk;
}

DosError HostFiles::Open(const std::string& path, Handle& handle) { return OpenPath(path, O_RDWR, handle); }

DosError HostFiles::Create(const std::string& path, Handle& handle) {
  // Since the name is resolved first, creating "README" where only "readme" exists empties
  // "readme" and does not add a second file.
  return OpenPath(path, O_RDWR | O_CREAT | O_TRUNC, handle);
}

DosError HostFiles::Read(Handle handle, void* buffer, std::size_t count, std::size_t& moved) {
  moved = 0;
  if (!Owns(handle)) return DosInvalidHandle;
  auto* bytes = static_cast<char*>(buffer);
  while (moved < count) {
    // One read may bring less than asked, so the loop goes on until the count is met or the file
    // ends: 60 bytes and then 40 for a count of 100. The end of the file is DosOk with a short
    // count.
    const ssize_t got = read(handle, bytes + moved, count - moved);
    if (got == 0) break;
    if (got < 0) {
      const int error = errno;
      if (error == EINTR) continue;
      // Bytes already read are not thrown away for a later error; the caller gets them with DosOk
      // and a short count.
      return moved > 0 ? DosOk : (error == EBADF ? DosInvalidHandle : DosDiskReadError);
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
    // A write that moves nothing sets no errno, so an old value must not be read here. Zero then
    // ends the loop below, which could otherwise spin.
    const int error = put < 0 ? errno : 0;
    if (error == EINTR) continue;
    // A full disk or the size limit: the short count is the answer, as on DOS.
    if (put == 0 || error == ENOSPC || error == EFBIG || error == EDQUOT) return DosOk;
    // Unlike Read, a device error is told even when some bytes went out; moved still says how
    // many.
    return error == EBADF ? DosInvalidHandle : DosDiskWriteError;
  }
  return DosOk;
}

DosError HostFiles::Close(Handle handle) {
  if (!Owns(handle)) return DosInvalidHandle;
  // Forgotten before the close, because the system may give the same number to the next open. A
  // number left in dirs_ would make a later ordinary file pass for a directory, and one left in
  // nameless_ would make Link try to name it.
  open_.erase(handle);
  dirs_.erase(handle);
  nameless_.erase(handle);
  // The descriptor is gone even when close reports an error; EINTR is not retried.
  if (close(handle) != 0) {
    const int error = errno;
    if (error != EINTR) return DosErrorOf(error);
  }
  return DosOk;
}

DosError HostFiles::Delete(const std::string& path) {
  PathPlace place;
  if (!place.Find(path)) return DosErrorOf(errno);
  place.Resolve();
  struct stat st{};
  // The link itself is looked at, so a link to a directory can be deleted while a real directory
  // is refused.
  if (fstatat(place.Dir(), place.Arg().c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode))
    return DosAccessDenied;
  if (unlinkat(place.Dir(), place.Arg().c_str(), 0) != 0) return DosErrorAt(errno, place);
  return DosOk;
}

DosError HostFiles::FindFirstEntry(const std::string& pattern, std::uint8_t mask, DirEntry& found) {
  PathPlace place;
  if (!place.Find(pattern)) return DosErrorOf(errno);
  const std::string name = place.Name();
  if (name.empty()) return DosFileNotFound;
  if (!HasWildcard(name)) {
    struct stat st{};
    // When no entry was resolved, the name as typed is tried directly. A link is not followed
    // here, so a dangling one is still found, and AttributesOf then marks it as system.
    if (!place.Resolve() && fstatat(place.Dir(), place.Arg().c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
      return DosErrorAt(errno, place);
    const std::uint8_t attr = AttributesOf(place);
    // An entry that exists but is hidden by the mask answers 2, as if it were missing. The
    // wildcard search below answers 18 when nothing fits.
    if (!FitsMask(attr, mask)) return DosFileNotFound;
    found = DirEntry{attr, place.Name()};
    return DosOk;
  }
  std::vector<std::string> names;
  if (!place.List(names)) return DosPathNotFound;
  // The first fit in the order of the listing wins; nothing is sorted. The name is tested before
  // the attributes, which saves system calls for names that do not match.
  for (const auto& candidate : names) {
    if (!MatchesWildcard(name, candidate)) continue;
    PathPlace entry = place.WithName(candidate);
    const std::uint8_t attr = AttributesOf(entry);
    if (!FitsMask(attr, mask)) continue;
    found = DirEntry{attr, candidate};
    return DosOk;
  }
  return DosNoMoreFiles;
}

std::int32_t HostFiles::DriveSize(int) { return -1; }

std::string HostFiles::FullPath(const std::string& name) {
  // An absolute name is returned as it is, and "." or ".." parts are not worked out in either
  // case.
  if (!name.empty() && name[0] == '/') return name;
  std::error_code error;
  std::string dir = std::filesystem::current_path(error).string();
  // The current directory can be unknown, for example after it was removed; the name then goes
  // back unchanged.
  if (error) return name;
  if (dir.empty() || dir.back() != '/') dir += '/';
  return dir + name;
}

bool HostFiles::ExistsAsTyped(const std::string& path) {
  // The name as typed, in a place walked to where the path is longer than the host takes.
  PathPlace place;
  struct stat st{};
  // There is no Resolve here, so "readme" does not count as present when the directory holds
  // "README".
  return place.Find(path) && fstatat(place.Dir(), place.Arg().c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

DosError HostFiles::Status(const std::string& path, FileStatus& status) {
  PathPlace place;
  if (!place.Find(path)) return DosErrorOf(errno);
  place.Resolve();
  struct stat st{};
  if (fstatat(place.Dir(), place.Arg().c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return DosErrorAt(errno, place);
  status = FileStatus{};
  if (!S_ISLNK(st.st_mode)) {
    status = StatusFrom(st);
    return DosOk;
  }
  status.Linked = true;
  // The link leads nowhere, or its target cannot be reached. The status was cleared above, so only
  // Linked is set.
  if (fstatat(place.Dir(), place.Arg().c_str(), &st, 0) != 0) return DosOk;
  // This replaces the whole status, which is why Linked has to be set again after it.
  status = StatusFrom(st);
  status.Linked = true;
  return DosOk;
}

// --- A directory held open --------------------------------------------------------

DosError HostFiles::OpenDirectory(const std::string& path, Handle& dir) {
  dir = NoHandle;
  const int fd = OpenDirectoryPath(AT_FDCWD, path);
  if (fd < 0) return DosErrorOf(errno, false);  // a missing directory is a missing path
  dir = Adopt(fd);
  // Without this mark the handle would be open but refused as the directory of later calls.
  dirs_.insert(fd);
  return DosOk;
}

DosError HostFiles::OpenDirectoryIn(Handle dir, const std::string& name, Handle& sub) {
  sub = NoHandle;
  if (!OwnsDirectory(dir)) return DosInvalidHandle;
  const int fd = AboveStandardStreams(openat(dir, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  // A missing name is 2 here, unlike the 3 of OpenDirectory, because the directory that should
  // hold it is already open.
  if (fd < 0) return DosErrorOf(errno);
  sub = Adopt(fd);
  dirs_.insert(fd);
  return DosOk;
}

std::string HostFiles::NameIn(Handle dir, const std::string& name) {
  if (!OwnsDirectory(dir)) return name;
  PathPlace place(dir, name);
  place.Resolve();
  return place.Name();
}

DosError HostFiles::OpenIn(Handle dir, const std::string& name, Access access, Handle& file, FileStatus& status) {
  file = NoHandle;
  if (!OwnsDirectory(dir)) return DosInvalidHandle;
  int error = 0;
  struct stat st{};
  const int fd = OpenRegular(dir, name, (access == Access::ReadOnly ? O_RDONLY : O_RDWR) | O_NOFOLLOW, error, st);
  if (fd < 0) return DosErrorOf(error);
  file = Adopt(fd);
  // The status comes from the descriptor just opened, so it describes the very file the handle
  // reads, even if the name is given to another file meanwhile.
  status = StatusFrom(st);
  return DosOk;
}

DosError HostFiles::FollowLink(Handle dir, const std::string& name, Handle& targetDir, std::string& targetName) {
  targetDir = NoHandle;
  if (!OwnsDirectory(dir)) return DosInvalidHandle;
  int fd = -1;
  int error = 0;
  if (!ResolveLink(dir, name, fd, targetName, error)) return DosErrorOf(error);
  // The directory found by following the link is a new handle, separate from dir, and the caller
  // has to close both.
  targetDir = Adopt(fd);
  dirs_.insert(fd);
  return DosOk;
}

DosError HostFiles::StatusOf(Handle handle, FileStatus& status) {
  if (!Owns(handle)) return DosInvalidHandle;
  struct stat st{};
  if (fstat(handle, &st) != 0) return DosErrorOf(errno);
  status = StatusFrom(st);
  return DosOk;
}

DosError HostFiles::StatusIn(Handle dir, const std::string& name, FileStatus& status) {
  if (!OwnsDirectory(dir)) return DosInvalidHandle;
  struct stat st{};
  if (fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return DosErrorOf(errno);
  status = StatusFrom(st);
  // Kind, size and times are those of the link, so callers must look at Linked before they take
  // Other for a device.
  status.Linked = S_ISLNK(st.st_mode);
  return DosOk;
}

DosError HostFiles::MayWrite(Handle dir, const std::string& name) {
  if (!OwnsDirectory(dir)) return DosInvalidHandle;
  if (faccessat(dir, name.c_str(), W_OK, AT_EACCESS | AT_SYMLINK_NOFOLLOW) != 0) return DosErrorOf(errno);
  return DosOk;
}

DosError HostFiles::DeleteIn(Handle dir, const std::string& name) {
  if (!OwnsDirectory(dir)) return DosInvalidHandle;
  if (unlinkat(dir, name.c_str(), 0) != 0) return DosErrorOf(errno);
  return DosOk;
}

// --- For a save ---------------------------------------------------------------------

DosError HostFiles::CreateTemporaryBeside(Handle dir, const std::string& name, Handle& file,
                                          std::string& temporaryName, bool& named) {
  file = NoHandle;
  if (!OwnsDirectory(dir)) return DosInvalidHandle;
  const bool tryNameless = names_ == TemporaryNames::NamelessWherePossible;
  int fd = -1;
  int error = 0;
  if (!CreateLockedTemporary(dir, TemporaryPrefix(name), tryNameless, fd, temporaryName, named, error))
    return DosErrorOf(error);
  file = Adopt(fd);
  // Link relies on this record to tell a file that still needs its name from one that has it.
  if (!named) nameless_.insert(fd);
  return DosOk;
}

DosError HostFiles::Link(Handle file, Handle dir, std::string& temporaryName) {
  if (!Owns(file) || !OwnsDirectory(dir)) return DosInvalidHandle;
  if (nameless_.count(file) == 0) return DosOk;
  int error = 0;
  if (!LinkNameless(file, dir, temporaryName, error)) return DosErrorOf(error);
  // Only after success, so a failed Link can be tried again on the same file.
  nameless_.erase(file);
  return DosOk;
}

DosError HostFiles::RemoveStaleTemporaries(Handle dir, const std::string& name) {
  if (!OwnsDirectory(dir)) return DosInvalidHandle;
  const int error = RemoveStale(dir, name.empty() ? "" : TemporaryPrefix(name));
  return error == 0 ? DosOk : DosErrorOf(error);
}

DosError HostFiles::KeepOwner(Handle file, const FileStatus& of) {
  if (!Owns(file)) return DosInvalidHandle;
  struct stat mine{};
  if (fstat(file, &mine) != 0) return DosErrorOf(errno);
  // Owner and group hold what the file really has at each point, and the mode below is cut down by
  // comparing them with what was wanted.
  uid_t owner = mine.st_uid;
  gid_t group = mine.st_gid;
  DosError error = DosOk;
  if (of.Owner != owner || of.Group != group) {
    if (fchown(file, of.Owner, of.Group) == 0) {
      owner = of.Owner;
      group = of.Group;
    } else {
      error = DosErrorOf(errno);
      // The group alone may be allowed (a member of it saving another's file); where
      // it is not either, the file keeps the saving user's group. Access is denied
      // either way.
      if (of.Group != group) {
        // The value -1 leaves the owner alone. If the group is accepted, the error of the first
        // attempt stays and is returned at the end, since the owner is still not the one asked
        // for.
        if (fchown(file, static_cast<uid_t>(-1), of.Group) == 0) group = of.Group;
        else error = DosErrorOf(errno);
      }
    }
  }
  // After the owner (a change of owner clears the set-id bits), and before a byte is
  // written: a copy of another's file never carries a set-id bit for this user.
  mode_t mode = of.Mode & 07777;
  if (owner != of.Owner) mode &= ~static_cast<mode_t>(S_ISUID | S_ISGID | S_ISVTX);
  // With mode 06755, a lost owner leaves 0755, while a kept owner with a lost group leaves 04755.
  if (group != of.Group) mode &= ~static_cast<mode_t>(S_ISGID);
  if (fchmod(file, mode) != 0) return DosErrorOf(errno);
  return error;
}

DosError HostFiles::OpenForRewrite(Handle dir, const std::string& name, Handle& file, bool& created) {
  file = NoHandle;
  created = false;
  if (!OwnsDirectory(dir)) return DosInvalidHandle;
  int error = 0;
  int fd = OpenRegular(dir, name, O_RDWR | O_NOFOLLOW, error);
  if (fd < 0 && error == ENOENT) {
    // O_EXCL makes sure that created is true only for a file this call made. If another program
    // makes the name after the first try, the open fails and the answer is access denied.
    fd = OpenRegular(dir, name, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, error);
    created = fd >= 0;
  }
  // A link is refused, never written through.
  if (fd < 0) return error == ELOOP ? DosAccessDenied : DosErrorOf(error);
  file = Adopt(fd);
  return DosOk;
}

DosError HostFiles::Seek(Handle handle, std::uint64_t offset) {
  if (!Owns(handle)) return DosInvalidHandle;
  if (lseek(handle, static_cast<off_t>(offset), SEEK_SET) < 0) return DosErrorOf(errno);
  return DosOk;
}

DosError HostFiles::SetSize(Handle handle, std::uint64_t size) {
  if (!Owns(handle)) return DosInvalidHandle;
  // An interrupted call is simply repeated, as setting the same size twice does no harm. Added
  // bytes read as zero, and the file position does not move.
  while (ftruncate(handle, static_cast<off_t>(size)) != 0) {
    const int error = errno;
    if (error != EINTR) return DosErrorOf(error);
  }
  return DosOk;
}

DosError HostFiles::Flush(Handle handle) {
  if (!Owns(handle)) return DosInvalidHandle;
  return SyncThrough(handle);
}

DosError HostFiles::Rename(Handle dir, const std::string& from, const std::string& to) {
  if (!OwnsDirectory(dir)) return DosInvalidHandle;
  // Both names are taken in the same open directory, so the replacement stays within one
  // directory.
  if (renameat(dir, from.c_str(), dir, to.c_str()) != 0) return DosErrorOf(errno);
  return DosOk;
}

DosError HostFiles::SyncDirectory(Handle dir) {
  if (!OwnsDirectory(dir)) return DosInvalidHandle;
  return SyncThrough(dir);
}

DosError HostFiles::NextData(Handle file, std::uint64_t from, std::uint64_t& start, std::uint64_t& end) {
  if (!Owns(file)) return DosInvalidHandle;
  constexpr std::uint64_t Beyond = std::numeric_limits<std::uint64_t>::max();
  start = end = Beyond;
  // This moves the file position, as does the search for the hole below, so a caller must Seek
  // before it reads or writes. With data from 4096 to 8192 and a search from 0, the result is
  // [4096, 8192).
  const off_t data = lseek(file, static_cast<off_t>(from), SEEK_DATA);
  if (data < 0) {
    const int error = errno;
    if (error == ENXIO) return DosOk;  // only a hole follows, or nothing
    if (error != EINVAL) return DosErrorOf(error);
    start = from;  // holes unknown here: all of it is data
    return DosOk;
  }
  const off_t hole = lseek(file, data, SEEK_HOLE);
  start = static_cast<std::uint64_t>(data);
  // If the end of the stretch cannot be found, end stays at the largest value, and the stretch is
  // taken to run to the end of the file.
  if (hole >= 0) end = static_cast<std::uint64_t>(hole);
  return DosOk;
}

std::uint32_t HostFiles::UserId() { return geteuid(); }

// A plain function is handed out, so a signal handler can call it without going through this
// object or its sets.
Files::SignalSafeRemover HostFiles::RemoverForSignals() { return RemoveInSignal; }

std::unique_ptr<Files> MakeHostFiles() { return std::make_unique<HostFiles>(); }

}  // namespace tui::platform
