#include "tui/platform/files/host_temporaries.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <vector>

#include "tui/platform/files/file_names.h"
#include "tui/platform/files/host_paths.h"

namespace tui::platform {

namespace {

constexpr int MostAttempts = 100;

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

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Whether Name in Dir is still the file Fd is open on.
bool StillNamed(int dir, const std::string& name, int fd) {
  struct stat named{}, held{};
  return fstatat(dir, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && fstat(fd, &held) == 0 &&
         SameFile(named, held);
}

// A nameless file can be given a name only through /proc/self/fd (linkat with
// AT_EMPTY_PATH needs a privilege). Looked at once: the program's mounts stay.
bool CanLinkByDescriptor() {
  static const bool can = access("/proc/self/fd", X_OK) == 0;
  return can;
}

// Waits for the lock. A file system without locks has none to give: the file goes
// unlocked, as nothing else can lock it there either.
void Lock(int fd) {
  while (flock(fd, LOCK_EX) != 0 && errno == EINTR) {
  }
}

int CreateNameless(int dir) {
  if (!CanLinkByDescriptor()) return -1;
  const int fd = AboveStandardStreams(openat(dir, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
  // No other program can reach a file without a name: the lock cannot be taken first.
  if (fd >= 0) flock(fd, LOCK_EX | LOCK_NB);
  return fd;
}

}  // namespace

bool CreateLockedTemporary(int dir, const std::string& prefix, bool tryNameless, int& fd, std::string& name,
                           bool& named, int& error) {
  fd = tryNameless ? CreateNameless(dir) : -1;
  named = fd < 0;
  name = prefix + RandomSuffix();
  // A nameless file's name is checked when it is given (LinkNameless).
  if (!named) return true;
  for (int attempt = 0; attempt < MostAttempts; ++attempt, name = prefix + RandomSuffix()) {
    Descriptor created(
        AboveStandardStreams(openat(dir, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600)));
    if (!created) {
      error = errno;
      if (error == EEXIST) continue;
      return false;
    }
    // Linux creates and locks in two steps: a clean-up beside may find the file
    // between them, unlocked, and remove it. The lock is waited for (a clean-up holds
    // it only while it looks), and a file locked and still under its name is safe
    // from then on; one removed meanwhile is given up and another one made.
    Lock(created.Get());
    if (StillNamed(dir, name, created.Get())) {
      fd = created.Release();
      return true;
    }
  }
  error = EEXIST;
  return false;
}

bool LinkNameless(int fd, int dir, std::string& name, int& error) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  const std::string prefix = name.substr(0, name.size() - TemporarySuffix(0).size());
  for (int attempt = 0; attempt < MostAttempts; ++attempt, name = prefix + RandomSuffix()) {
    if (linkat(AT_FDCWD, self.c_str(), dir, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
    error = errno;
    if (error != EEXIST) return false;
  }
  return false;
}

int RemoveStale(int dir, const std::string& prefix) {
  std::vector<std::string> names;
  if (!ListDirectory(dir, names)) return 0;
  int first = 0;
  const uid_t me = geteuid();
  for (const std::string& name : names) {
    if (prefix.empty() ? !IsAnyTemporaryName(name) : !IsTemporaryName(name, prefix)) continue;
    const Descriptor fd(openat(dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd) continue;  // not ours to judge
    struct stat held{};
    // Ours (this user's, one name) and unlocked: it belongs to no running save. The
    // name must still be that file when it goes.
    const bool stale = fstat(fd.Get(), &held) == 0 && S_ISREG(held.st_mode) && held.st_uid == me &&
                       held.st_nlink == 1 && flock(fd.Get(), LOCK_EX | LOCK_NB) == 0 &&
                       StillNamed(dir, name, fd.Get());
    if (stale && unlinkat(dir, name.c_str(), 0) != 0 && first == 0) first = errno;
  }
  return first;
}

}  // namespace tui::platform
