// The DOS file services over POSIX.
//
// Handles are the host's file descriptors, but only those this object opened count:
// any other number is an invalid handle (6), so a stray Close never reaches standard
// input or the terminal. Files still open when the object goes are closed.
//
// Names: the last name of a path matches case-insensitively (an exact match first,
// else the first of the directory's entries, in byte order, that is equal ignoring
// ASCII case). Only ordinary files are opened; a directory, device or FIFO is refused
// with "access denied" before it could block or have an effect.
//
// A write that moves fewer bytes than asked because the disk is full or the file
// reached its size limit answers 0 with the count moved; the caller sees the short
// count, as on DOS. SIGXFSZ must be ignored for the size limit to show this way (the
// terminal platform ignores it).
//
// Temporary files for a safe save are made without a name (O_TMPFILE) where the file
// system and /proc allow it, and given one by linkat just before their rename; else
// they are made under their hidden name at once. Either way each is locked (flock)
// while it is open, so a later save can tell one that a dead program left behind.
#pragma once

#include <set>
#include <string>

#include "tui/platform/files/files.h"

namespace tui::platform {

class HostFiles : public Files {
 public:
  // How temporary files are made: nameless where possible, or always under their
  // name (the form used where the file system refuses a nameless file).
  enum class TemporaryNames { NamelessWherePossible, AlwaysNamed };

  explicit HostFiles(TemporaryNames names = TemporaryNames::NamelessWherePossible) : names_(names) {}
  ~HostFiles() override;
  HostFiles(const HostFiles&) = delete;
  HostFiles& operator=(const HostFiles&) = delete;

  DosError Open(const std::string& path, Handle& handle) override;
  DosError Create(const std::string& path, Handle& handle) override;
  DosError Read(Handle handle, void* buffer, std::size_t count, std::size_t& moved) override;
  DosError Write(Handle handle, const void* buffer, std::size_t count, std::size_t& moved) override;
  DosError Close(Handle handle) override;
  DosError Delete(const std::string& path) override;
  DosError FindFirstEntry(const std::string& pattern, std::uint8_t mask, DirEntry& found) override;
  std::int32_t DriveSize(int drive) override;
  std::string FullPath(const std::string& name) override;
  bool ExistsAsTyped(const std::string& path) override;
  DosError Status(const std::string& path, FileStatus& status) override;
  std::string LinkTarget(const std::string& path) override;
  DosError CreateTemporaryBeside(const std::string& path, Handle& handle, std::string& temporaryPath,
                                 bool& named) override;
  DosError Link(Handle handle, const std::string& temporaryPath) override;
  DosError RemoveStaleTemporaries(const std::string& path) override;
  DosError KeepOwner(Handle handle, const std::string& of) override;
  DosError OpenForRewrite(const std::string& path, Handle& handle, bool& created) override;
  DosError Seek(Handle handle, std::uint64_t offset) override;
  DosError SetSize(Handle handle, std::uint64_t size) override;
  DosError Flush(Handle handle) override;
  DosError Rename(const std::string& from, const std::string& to) override;
  DosError SyncDirectory(const std::string& path) override;

 private:
  bool Owns(Handle handle) const { return open_.count(handle) != 0; }
  DosError Adopt(int fd, Handle& handle);

  TemporaryNames names_;
  std::set<Handle> open_;
  std::set<Handle> nameless_;  // temporary files not yet given their name
};

}  // namespace tui::platform
