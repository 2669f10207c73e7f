// DOS file and directory services over the host's file system.
//
// Every operation answers a DOS error number (DosOk for success). Paths are host paths
// and keep their full length. The last name of a path matches case-insensitively, as
// on DOS: an exact match wins, otherwise the first entry whose name is equal ignoring
// ASCII case.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace tui::platform {

// DOS error numbers, as the run time reports them. A result of this type is never
// dropped unnoticed: where one is dropped on purpose, the code says so.
enum [[nodiscard]] DosError : int {
  DosOk = 0,
  DosFileNotFound = 2,
  DosPathNotFound = 3,
  DosTooManyOpenFiles = 4,
  DosAccessDenied = 5,
  DosInvalidHandle = 6,
  DosNotEnoughMemory = 8,
  DosNoMoreFiles = 18,
  DosDiskReadError = 100,
  DosDiskWriteError = 101,  // also a short write, as on a full disk
  DosFileNotOpen = 103,
  DosHeapOverflow = 203,
};

// Directory-entry attribute bits.
enum FileAttribute : std::uint8_t {
  AttrReadOnly = 0x01,
  AttrHidden = 0x02,
  AttrSystem = 0x04,
  AttrVolume = 0x08,
  AttrDirectory = 0x10,
  AttrArchive = 0x20,
  AttrAnyEntry = 0x3F,
};

struct DirEntry {
  std::uint8_t Attr = 0;
  std::string Name;  // the entry's name as the host stores it
};

// A path split into directory (up to and including the last "/"), name (up to the
// first dot after it) and extension (from that dot on). Nothing is cut.
struct PathParts {
  std::string Dir;
  std::string Name;
  std::string Ext;
};
PathParts SplitPath(const std::string& path);

class Files {
 public:
  using Handle = int;
  static constexpr Handle NoHandle = -1;

  virtual ~Files() = default;

  // Opens an existing ordinary file for reading and writing.
  [[nodiscard]] virtual DosError Open(const std::string& path, Handle& handle) = 0;
  // Creates a file, or truncates an existing one.
  [[nodiscard]] virtual DosError Create(const std::string& path, Handle& handle) = 0;
  // Read and write up to Count bytes; Moved tells how many were.
  [[nodiscard]] virtual DosError Read(Handle handle, void* buffer, std::size_t count, std::size_t& moved) = 0;
  [[nodiscard]] virtual DosError Write(Handle handle, const void* buffer, std::size_t count, std::size_t& moved) = 0;
  [[nodiscard]] virtual DosError Close(Handle handle) = 0;
  [[nodiscard]] virtual DosError Delete(const std::string& path) = 0;

  // The first directory entry matching Pattern (a path; "*" and "?" in its last name
  // are wildcards) whose attributes fit Mask: entries with the hidden, system or
  // directory bit are found only when Mask has that bit. The attributes: directory
  // from the file type; hidden for a name that starts with "."; system for anything
  // that is neither an ordinary file nor a directory; read-only when not writable.
  [[nodiscard]] virtual DosError FindFirstEntry(const std::string& pattern, std::uint8_t mask, DirEntry& found) = 0;
  // Size of drive 1 = A .. 26 = Z; this host has no drives, so -1.
  virtual std::int32_t DriveSize(int drive) = 0;
  // The full path of Name relative to the current directory.
  virtual std::string FullPath(const std::string& name) = 0;

  // --- Host services for a save that never loses the old file ---------------
  // Creates a new, empty file with a unique name in the directory of Path.
  [[nodiscard]] virtual DosError CreateTemporaryBeside(const std::string& path, Handle& handle,
                                    std::string& temporaryPath) = 0;
  // Writes the file's data through to the disk.
  [[nodiscard]] virtual DosError Flush(Handle handle) = 0;
  // Renames From over To in one step, replacing To.
  [[nodiscard]] virtual DosError Rename(const std::string& from, const std::string& to) = 0;
  // Gives To the permission bits of From.
  [[nodiscard]] virtual DosError CopyPermissions(const std::string& from, const std::string& to) = 0;
};

// The file services over the host's file system (POSIX).
std::unique_ptr<Files> MakeHostFiles();

}  // namespace tui::platform
