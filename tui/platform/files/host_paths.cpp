#include "tui/platform/files/host_paths.h"

#include <dirent.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "tui/platform/files/file_names.h"
#include "tui/platform/files/files.h"

namespace tui::platform {

namespace {

constexpr int DirectoryFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

bool Exists(int dir, const std::string& name) {
  struct stat st{};
  return fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

// False when no entry of the directory can equal Name ignoring case: a name of few
// letters is looked up in each of its other case forms, which costs less than
// reading the directory (a switch such as "/NS" is looked up so, and "/" may be
// large). A name with more letters is assumed to have a match.
bool MayMatchInOtherCase(int dir, const std::string& prefix, const std::string& name) {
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
    if (Exists(dir, prefix + form)) return true;
  }
  return false;
}

}  // namespace

void Descriptor::Reset() {
  if (fd_ < 0) return;
  const int saved = errno;
  close(fd_);
  fd_ = -1;
  errno = saved;
}

int AboveStandardStreams(int fd) {
  if (fd < 0 || fd > STDERR_FILENO) return fd;
  const int moved = fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  const int error = errno;
  close(fd);
  // The lowest free descriptor is the one just closed.
  const int null = open("/dev/null", O_RDWR);
  if (null > STDERR_FILENO) close(null);
  errno = error;
  return moved;
}

int OpenDirectoryPath(int at, const std::string& path) {
  const int fd = openat(at, path.empty() ? "." : path.c_str(), DirectoryFlags);
  if (fd >= 0 || errno != ENAMETOOLONG) return AboveStandardStreams(fd);
  // Too long for the host at once: one name at a time, each relative to the last,
  // so a link on the way is followed from where it stands, as the host would.
  Descriptor current(openat(at, path[0] == '/' ? "/" : ".", DirectoryFlags));
  for (std::size_t start = 0; current && start < path.size();) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    if (end > start) current = Descriptor(openat(current.Get(), path.substr(start, end - start).c_str(), DirectoryFlags));
    start = end + 1;
  }
  return current ? AboveStandardStreams(current.Release()) : -1;
}

bool PathPlace::Find(const std::string& path) {
  const PathParts parts = SplitPath(path);
  owned_.Reset();
  name_ = parts.Name + parts.Ext;
  if (path.size() < PATH_MAX) {
    dir_ = AT_FDCWD;
    prefix_ = parts.Dir;
    return true;
  }
  prefix_.clear();
  owned_ = Descriptor(OpenDirectoryPath(AT_FDCWD, parts.Dir));
  dir_ = owned_ ? owned_.Get() : AT_FDCWD;
  return static_cast<bool>(owned_);
}

bool PathPlace::Resolve() {
  if (name_.empty()) return false;
  if (Exists(dir_, Arg())) return true;
  if (!MayMatchInOtherCase(dir_, prefix_, name_)) return false;
  std::vector<std::string> names;
  if (!List(names)) return false;
  for (const auto& candidate : names) {
    if (EqualIgnoringCase(candidate, name_)) {
      name_ = candidate;
      break;
    }
  }
  return false;
}

bool PathPlace::DirectoryExists() const {
  struct stat st{};
  if (dir_ != AT_FDCWD || prefix_.empty()) return true;
  return stat(prefix_.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool PathPlace::List(std::vector<std::string>& names) const {
  if (dir_ != AT_FDCWD) return ListDirectory(dir_, names);
  const Descriptor dir(openat(AT_FDCWD, prefix_.empty() ? "." : prefix_.c_str(), DirectoryFlags));
  return dir && ListDirectory(dir.Get(), names);
}

PathPlace PathPlace::WithName(const std::string& name) const {
  PathPlace other;
  other.dir_ = dir_;
  other.prefix_ = prefix_;
  other.name_ = name;
  return other;
}

bool ListDirectory(int dir, std::vector<std::string>& names) {
  // A descriptor of its own, read from its start whatever was read through Dir.
  const Descriptor own(openat(dir, ".", DirectoryFlags));
  if (!own) return false;
  alignas(dirent64) char buffer[32 * 1024];
  for (;;) {
    const ssize_t n = getdents64(own.Get(), buffer, sizeof buffer);
    if (n < 0) return false;
    if (n == 0) break;
    for (ssize_t at = 0; at < n;) {
      const auto* entry = reinterpret_cast<const dirent64*>(buffer + at);
      names.emplace_back(entry->d_name);
      at += entry->d_reclen;
    }
  }
  // In byte order, so "the first" is the same on every run.
  std::sort(names.begin(), names.end());
  return true;
}

}  // namespace tui::platform

namespace tui::platform {

bool ResolveLink(int dir, const std::string& name, int& targetDir, std::string& targetName, int& error) {
  // The host's own walk through the link, with its rules; a path only, so nothing
  // at the end is opened for real (a device, a FIFO).
  const Descriptor reached(openat(dir, name.c_str(), O_PATH | O_CLOEXEC));
  struct stat want{};
  if (!reached || fstat(reached.Get(), &want) != 0) {
    error = errno;
    return false;
  }
  Descriptor current(fcntl(dir, F_DUPFD_CLOEXEC, STDERR_FILENO + 1));
  std::string last = name;
  constexpr int MostLinks = 40;  // the host's own limit
  for (int hop = 0; hop < MostLinks; ++hop) {
    struct stat st{};
    if (!current || fstatat(current.Get(), last.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      error = errno;
      return false;
    }
    if (S_ISDIR(st.st_mode)) {
      error = EISDIR;  // a directory, not a file
      return false;
    }
    if (!S_ISLNK(st.st_mode)) {
      // The file the host reached, and not another one put there meanwhile.
      if (st.st_dev != want.st_dev || st.st_ino != want.st_ino) {
        error = EAGAIN;
        return false;
      }
      targetDir = AboveStandardStreams(current.Release());
      targetName = last;
      return true;
    }
    std::string target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : PATH_MAX) + 1, '\0');
    const ssize_t length = readlinkat(current.Get(), last.c_str(), target.data(), target.size());
    if (length < 0 || static_cast<std::size_t>(length) >= target.size()) {
      error = length < 0 ? errno : EAGAIN;  // longer than it was a moment ago: changed
      return false;
    }
    target.resize(static_cast<std::size_t>(length));
    const PathParts parts = SplitPath(target);
    last = parts.Name + parts.Ext;
    // A link to a directory ("x/", ".", "..") names no file.
    if (last.empty() || last == "." || last == "..") {
      error = EISDIR;
      return false;
    }
    if (!parts.Dir.empty()) current = Descriptor(OpenDirectoryPath(current.Get(), parts.Dir));
  }
  error = ELOOP;
  return false;
}

}  // namespace tui::platform
