// DOS file services held in memory, for tests and fuzzing that want no disk: files
// by path in directories that exist once added ("/" always does). Names match as
// the host's do (an exact match first, else one equal ignoring ASCII case). There
// are no links and no other users: every file is the caller's own, and a change of
// owner is always allowed. Temporary files are nameless until linked; each write
// moves a file's modification time on by one nanosecond.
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
  struct File {
    std::vector<std::uint8_t> Bytes;
    std::int64_t ModifiedNs = 0;
    std::uint32_t Mode = 0644;
    std::uint32_t Owner = 0, Group = 0;
  };
  struct OpenFile {
    std::shared_ptr<File> Data;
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
  DosError Adopt(std::shared_ptr<File> file, bool nameless, Handle& handle);
  bool Held(const std::shared_ptr<File>& file) const;

  std::map<std::string, std::shared_ptr<File>> files_;
  std::set<std::string> dirs_;  // each ending with "/"
  std::map<Handle, OpenFile> open_;
  Handle next_ = 3;
  std::int64_t clock_ = 1;
  std::uint64_t temporaries_ = 0;
};

}  // namespace tui::platform
