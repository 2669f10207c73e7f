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

// What a name leads to.
enum class EntryKind : std::uint8_t {
  Other,         // a device, a FIFO, a socket, or a symbolic link that leads nowhere
  OrdinaryFile,
  Directory,
};

// What a save needs to know of a file, and what kind of entry a name is.
struct FileStatus {
  bool Linked = false;           // the name is a symbolic link
  EntryKind Kind = EntryKind::Other;  // of what the name leads to
  std::uint64_t Size = 0;
  std::int64_t ModifiedNs = 0;   // the last change of the contents, ns since 1970
  std::uint32_t Owner = 0;
  std::uint32_t Group = 0;
  std::uint32_t Mode = 0;        // the permission bits (07777)
  std::uint32_t Links = 0;       // the names the file has (hard links)
};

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
  // Whether an entry of any kind (a symbolic link that leads nowhere too) has
  // exactly the name Path gives, every character as typed and no case ignored. A
  // look-up that fails answers false.
  virtual bool ExistsAsTyped(const std::string& path) = 0;

  // --- Host services for a save that never loses the old file ---------------
  // The status of the file Path names, through a symbolic link; Linked tells
  // whether the name itself is one (a link that leads nowhere answers DosOk with
  // only Linked set). The names "?" and "*" are looked up as they are.
  [[nodiscard]] virtual DosError Status(const std::string& path, FileStatus& status) = 0;
  // Where Path leads through symbolic links: the file a save must replace so that
  // the link stays. Path itself when it names no link (or one that leads nowhere).
  virtual std::string LinkTarget(const std::string& path) = 0;
  // Creates a new, empty file for the directory of Path (the name's own directory:
  // a link there is not followed), and picks a hidden name for it that no entry
  // has, TemporaryPath. Where the file system allows, the file has no name until
  // Link gives it that one (Named false), so a program that dies before then leaves
  // nothing behind. The file is locked for as long as it is open, which tells a
  // live temporary file from one left behind.
  [[nodiscard]] virtual DosError CreateTemporaryBeside(const std::string& path, Handle& handle,
                                                       std::string& temporaryPath, bool& named) = 0;
  // Gives a temporary file that has no name yet its TemporaryPath; DosOk for one
  // that has it already.
  [[nodiscard]] virtual DosError Link(Handle handle, const std::string& temporaryPath) = 0;
  // Removes the temporary files of Path's name that a save which died left beside
  // it: those no open file holds. The first error, if any.
  [[nodiscard]] virtual DosError RemoveStaleTemporaries(const std::string& path) = 0;
  // Gives the open file the owner, group and permission bits of the file Of
  // (through a link). The permission bits are given in any case; access denied when
  // the owner or the group could not be (the group is kept where the owner alone
  // cannot be).
  [[nodiscard]] virtual DosError KeepOwner(Handle handle, const std::string& of) = 0;
  // Opens an ordinary file for reading and writing, never truncated, and creates it
  // when missing (Created tells). A symbolic link at Path is refused, never followed.
  [[nodiscard]] virtual DosError OpenForRewrite(const std::string& path, Handle& handle, bool& created) = 0;
  // Moves the file position to Offset bytes from the start.
  [[nodiscard]] virtual DosError Seek(Handle handle, std::uint64_t offset) = 0;
  // Cuts or extends the file to Size bytes.
  [[nodiscard]] virtual DosError SetSize(Handle handle, std::uint64_t size) = 0;
  // Writes the file's data through to the disk.
  [[nodiscard]] virtual DosError Flush(Handle handle) = 0;
  // Renames From over To in one step, replacing To (a link at To is replaced, not
  // followed).
  [[nodiscard]] virtual DosError Rename(const std::string& from, const std::string& to) = 0;
  // Writes the directory holding Path through to the disk, so that a name given in
  // it survives a power cut.
  [[nodiscard]] virtual DosError SyncDirectory(const std::string& path) = 0;
};

// The file services over the host's file system (POSIX).
std::unique_ptr<Files> MakeHostFiles();

}  // namespace tui::platform
