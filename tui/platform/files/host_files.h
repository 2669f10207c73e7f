// The DOS file services over POSIX.
//
// Handles are the host's file descriptors, but only those this object opened count:
// any other number is an invalid handle (6), so a stray Close never reaches standard
// input or the terminal. No file is ever given descriptor 0, 1 or 2. Files still
// open when the object goes are closed.
//
// Names: the last name of a path matches case-insensitively (an exact match first,
// else the first of the directory's entries, in byte order, that is equal ignoring
// ASCII case). Only ordinary files are opened; a directory, device or FIFO is refused
// with "access denied" before it could block. A path longer than the host takes is
// walked one directory at a time.
//
// A write that moves fewer bytes than asked because the disk is full or the file
// reached its size limit answers 0 with the count moved; the caller sees the short
// count, as on DOS. SIGXFSZ must be ignored for the size limit to show this way (the
// terminal platform ignores it). An I/O error of the device is error 101.
//
// Temporary files for a safe save are made without a name (O_TMPFILE) where the file
// system and /proc allow it, and given one by linkat just before their rename; else
// they are made under their hidden name at once. Either way each is locked (flock)
// from its creation while it is open, so a later save can tell one that a dead
// program left behind.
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

  DosError OpenDirectory(const std::string& path, Handle& dir) override;
  DosError OpenDirectoryIn(Handle dir, const std::string& name, Handle& sub) override;
  std::string NameIn(Handle dir, const std::string& name) override;
  DosError OpenIn(Handle dir, const std::string& name, Access access, Handle& file, FileStatus& status) override;
  DosError FollowLink(Handle dir, const std::string& name, Handle& targetDir, std::string& targetName) override;
  DosError StatusOf(Handle handle, FileStatus& status) override;
  DosError StatusIn(Handle dir, const std::string& name, FileStatus& status) override;
  DosError MayWrite(Handle dir, const std::string& name) override;
  DosError DeleteIn(Handle dir, const std::string& name) override;

  DosError CreateTemporaryBeside(Handle dir, const std::string& name, Handle& file, std::string& temporaryName,
                                 bool& named) override;
  DosError Link(Handle file, Handle dir, std::string& temporaryName) override;
  DosError RemoveStaleTemporaries(Handle dir, const std::string& name) override;
  DosError KeepOwner(Handle file, const FileStatus& of) override;
  DosError OpenForRewrite(Handle dir, const std::string& name, Handle& file, bool& created) override;
  DosError Seek(Handle handle, std::uint64_t offset) override;
  DosError SetSize(Handle handle, std::uint64_t size) override;
  DosError Flush(Handle handle) override;
  DosError Rename(Handle dir, const std::string& from, const std::string& to) override;
  DosError SyncDirectory(Handle dir) override;
  DosError NextData(Handle file, std::uint64_t from, std::uint64_t& start, std::uint64_t& end) override;
  std::uint32_t UserId() override;
  SignalSafeRemover RemoverForSignals() override;

 private:
  bool Owns(Handle handle) const { return open_.count(handle) != 0; }
  bool OwnsDirectory(Handle handle) const { return dirs_.count(handle) != 0; }
  Handle Adopt(int fd);
  // Opens the ordinary file Path names (its last name matched as names match) with
  // these open flags.
  DosError OpenPath(const std::string& path, int flags, Handle& handle);

  TemporaryNames names_;
  std::set<Handle> open_;
  std::set<Handle> dirs_;      // the handles of directories (among open_)
  std::set<Handle> nameless_;  // temporary files not yet given their name
};

}  // namespace tui::platform
