// DOS file services held in memory, for tests and fuzzing that want no disk: files
// by path in directories that exist once added ("/" always does). Names match as
// the host's do (an exact match first, else one equal ignoring ASCII case). There
// are no symbolic links and no other users: every file is the caller's own, and a
// change of owner is always allowed; a file without a write bit is not writable.
// The shared object that holds a file's bytes is its identity (its inode), and the
// names that refer to it are its links. Temporary files are nameless until linked;
// each change moves a file's times on by one nanosecond, and there are no holes.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "tui/platform/files/files.h"

namespace tui::platform {

class MemoryFiles : public Files {
 public:
  MemoryFiles();

  // --- What tests set and look at ------------------------------------------------
  void AddDirectory(const std::string& path);
  // Creates or replaces the file with exactly these bytes.
  void Put(const std::string& path, std::string_view bytes);
  // The file's bytes, if it exists.
  std::optional<std::string> Get(const std::string& path) const;
  // The names in a directory ("/dir/"), files and directories, in byte order.
  std::vector<std::string> Names(const std::string& dir) const;

  // --- Files ---------------------------------------------------------------------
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
  std::uint32_t UserId() override { return 0; }  // every file's owner

 private:
  struct File {
    std::vector<std::uint8_t> Bytes;
    std::int64_t ModifiedNs = 0;
    std::int64_t ChangedNs = 0;
    std::uint32_t Mode = 0644;
    std::uint32_t Owner = 0, Group = 0;
  };
  struct OpenFile {
    std::shared_ptr<File> Data;  // none for a directory
    std::string Dir;             // a directory's path, ending with "/"
    std::uint64_t Position = 0;
    bool Nameless = false;
  };

  // The path with its last name as stored: exact, else equal ignoring case, else
  // the path unchanged.
  std::string Resolve(const std::string& path) const;
  bool DirectoryExists(const std::string& dir) const;
  // The error for a file that is not there: 3 when its directory is missing too.
  DosError Missing(const std::string& path) const;
  OpenFile* Find(Handle handle);
  // The path of the directory Dir stands for, or none when it is no directory handle.
  const std::string* DirectoryOf(Handle dir) const;
  DosError Adopt(std::shared_ptr<File> file, bool nameless, Handle& handle);
  bool Held(const std::shared_ptr<File>& file) const;
  FileStatus StatusOfFile(const std::shared_ptr<File>& file) const;
  void Touch(File& file) { file.ModifiedNs = file.ChangedNs = clock_++; }

  std::map<std::string, std::shared_ptr<File>> files_;
  std::set<std::string> dirs_;  // each ending with "/"
  std::map<Handle, OpenFile> open_;
  Handle next_ = 3;
  std::int64_t clock_ = 1;
  std::uint64_t temporaries_ = 0;
};

}  // namespace tui::platform
