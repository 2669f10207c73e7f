// Descriptors and names on the host, for the file services over POSIX: a descriptor
// that closes itself, directories opened one name at a time where a whole path is
// longer than the host takes, and names looked up as DOS looks them up (an exact
// match first, else the first entry equal ignoring ASCII case).
#pragma once

#include <fcntl.h>

#include <string>
#include <utility>
#include <vector>

namespace tui::platform {

// A descriptor this code owns, closed when it goes (errno kept, so a failure that
// set it can still be read after the clean-up).
class Descriptor {
 public:
  Descriptor() = default;
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() { Reset(); }
  Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Descriptor& operator=(Descriptor&& other) noexcept {
    if (this != &other) {
      Reset();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;

  int Get() const { return fd_; }
  int Release() { return std::exchange(fd_, -1); }
  explicit operator bool() const { return fd_ >= 0; }
  void Reset();

 private:
  int fd_ = -1;
};

// Fd, or where a descriptor of 0, 1 or 2 came out (a standard stream closed since
// the start), a copy of it above them, with /dev/null back in the low place: no
// file of the program ever stands where a report or a listing is written.
int AboveStandardStreams(int fd);

// Opens the directory Path names, from At where Path is relative, through links as
// the host's own path walk goes, and one name at a time where the host finds the
// whole path too long. -1 with errno set when it cannot.
int OpenDirectoryPath(int at, const std::string& path);

// Where a path's last name is, for the host's calls relative to a directory: the
// whole path from the current directory where the host takes it whole (no call
// spent), else its directory opened by walking and the last name in it.
class PathPlace {
 public:
  // False, errno set, when a long path's directory cannot be opened.
  bool Find(const std::string& path);
  // A name in a directory already open.
  PathPlace(int dir, std::string name) : dir_(dir), name_(std::move(name)) {}
  PathPlace() = default;

  int Dir() const { return dir_; }
  // The name to hand to a call relative to Dir.
  std::string Arg() const { return prefix_ + name_; }
  // The last name alone.
  const std::string& Name() const { return name_; }
  // Puts the last name as the directory stores it: the exact name when it exists,
  // else the first entry equal ignoring case, else the name unchanged. True when
  // the exact name was found.
  bool Resolve();
  // Whether the directory of the name exists (for telling a missing file from a
  // missing directory).
  bool DirectoryExists() const;
  // The entries of the name's directory in byte order; false when it cannot be read.
  bool List(std::vector<std::string>& names) const;
  // Another name in the same directory (which this place must outlive).
  PathPlace WithName(const std::string& name) const;

 private:
  Descriptor owned_;
  int dir_ = AT_FDCWD;
  std::string prefix_;  // the directory part, where the path is named whole
  std::string name_;
};

// The entries of the directory open as Dir, in byte order; false when it cannot be read.
bool ListDirectory(int dir, std::vector<std::string>& names);

// Where the link Name in Dir leads, resolved once: TargetDir (a new descriptor) is
// the directory of the file it names at last, through every link on the way, and
// TargetName that file's name there. The host itself follows the link first, so its
// own rules hold (a link in a sticky directory that it would not follow, is not
// followed here), and the file found must be the one it reached. False, Error set,
// when the link leads nowhere or to no named file.
bool ResolveLink(int dir, const std::string& name, int& targetDir, std::string& targetName, int& error);

}  // namespace tui::platform
