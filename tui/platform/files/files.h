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
  std::uint64_t Device = 0;      // Device and Inode tell which file it is, whatever its names
  std::uint64_t Inode = 0;
  std::uint64_t Size = 0;
  std::int64_t ModifiedNs = 0;   // the last change of the contents, ns since 1970
  std::int64_t ChangedNs = 0;    // the last change of anything, contents or status: no
                                 // program can set it back
  std::uint32_t Owner = 0;
  std::uint32_t Group = 0;
  std::uint32_t Mode = 0;        // the permission bits (07777)
  std::uint32_t Links = 0;       // the names the file has (hard links)
};

// Whether two statuses are of the same file.
inline bool SameFile(const FileStatus& a, const FileStatus& b) {
  return a.Device == b.Device && a.Inode == b.Inode;
}

// How a file is opened.
enum class Access : std::uint8_t { ReadOnly, ReadWrite };

class Files {
 public:
  using Handle = int;
  static constexpr Handle NoHandle = -1;
  // Removes Name from the directory Dir from inside a signal handler: async-signal-
  // safe, no memory allocated, nothing else touched.
  using SignalSafeRemover = void (*)(Handle dir, const char* name);

  virtual ~Files() = default;

  // Opens an existing ordinary file for reading and writing.
  [[nodiscard]] virtual DosError Open(const std::string& path, Handle& handle) = 0;
  // Creates a file, or truncates an existing one.
  [[nodiscard]] virtual DosError Create(const std::string& path, Handle& handle) = 0;
  // Read and write up to Count bytes; Moved tells how many were. A write that moves
  // fewer bytes than asked because the disk is full answers DosOk with the short
  // count, as on DOS; an error of the device is DosDiskWriteError.
  [[nodiscard]] virtual DosError Read(Handle handle, void* buffer, std::size_t count, std::size_t& moved) = 0;
  [[nodiscard]] virtual DosError Write(Handle handle, const void* buffer, std::size_t count, std::size_t& moved) = 0;
  // Closes a file or a directory.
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
  // The status of the file Path names, through a symbolic link; Linked tells
  // whether the name itself is one (a link that leads nowhere answers DosOk with
  // only Linked set). The names "?" and "*" are looked up as they are.
  [[nodiscard]] virtual DosError Status(const std::string& path, FileStatus& status) = 0;

  // --- A directory held open, and the calls relative to it ---------------------
  // A save works inside the directory it loaded the file from: that directory is
  // opened once and every later step names a file in it, so no other program can
  // send a step elsewhere by changing a name on the way there. Names in a directory
  // are single names (no "/"); a symbolic link there is never followed, but by
  // FollowLink.
  //
  // Opens the directory Path names (read-only; through links as a path goes),
  // walking it one name at a time where the whole path is too long for the host.
  [[nodiscard]] virtual DosError OpenDirectory(const std::string& path, Handle& dir) = 0;
  // Opens the directory Name in Dir; a link there is refused.
  [[nodiscard]] virtual DosError OpenDirectoryIn(Handle dir, const std::string& name, Handle& sub) = 0;
  // The name in Dir that Name matches as names match (exact, else ignoring case),
  // as the directory stores it; Name itself when there is none.
  virtual std::string NameIn(Handle dir, const std::string& name) = 0;
  // Opens the ordinary file Name in Dir, and tells its status as opened. A link
  // there is refused, never followed; a directory, a device or a FIFO is refused
  // with access denied before it could block.
  [[nodiscard]] virtual DosError OpenIn(Handle dir, const std::string& name, Access access, Handle& file,
                                        FileStatus& status) = 0;
  // Where the link Name in Dir leads, resolved once: the directory of the file it
  // names (opened) and the file's name there. The kernel's own rules for following
  // links hold: a link the host would not follow on an open is not followed here.
  [[nodiscard]] virtual DosError FollowLink(Handle dir, const std::string& name, Handle& targetDir,
                                            std::string& targetName) = 0;
  // The status of an open file or directory.
  [[nodiscard]] virtual DosError StatusOf(Handle handle, FileStatus& status) = 0;
  // The status of Name in Dir; a link's own (Linked set), not where it leads.
  [[nodiscard]] virtual DosError StatusIn(Handle dir, const std::string& name, FileStatus& status) = 0;
  // DosOk when this program may write the file Name in Dir (a link is not followed),
  // else access denied.
  [[nodiscard]] virtual DosError MayWrite(Handle dir, const std::string& name) = 0;
  // Removes the file Name from Dir.
  [[nodiscard]] virtual DosError DeleteIn(Handle dir, const std::string& name) = 0;

  // --- For a save that never loses the old file ---------------------------------
  // Creates a new, empty file in Dir to stand for Name, and picks a hidden name
  // for it that no person would choose, TemporaryName (one no entry has, for a file
  // made under it at once). Where the
  // file system allows, the file has no name until Link gives it that one (Named
  // false), so a program that dies before then leaves nothing behind. The file is
  // locked from its creation for as long as it is open (a named one is checked to
  // be still under its name once locked), which tells a live temporary file from
  // one left behind.
  [[nodiscard]] virtual DosError CreateTemporaryBeside(Handle dir, const std::string& name, Handle& file,
                                                       std::string& temporaryName, bool& named) = 0;
  // Gives a temporary file that has no name yet its TemporaryName in Dir, or, where
  // another file has taken that name meanwhile, another one of the same kind (and
  // TemporaryName says which); DosOk for one that has its name already.
  [[nodiscard]] virtual DosError Link(Handle file, Handle dir, std::string& temporaryName) = 0;
  // Removes the temporary files for Name in Dir (for every name where Name is
  // empty) that a save which died left there: ordinary files of this program's user
  // with one name, carrying the temporary names' marker, that no open file holds
  // (not locked). The first error, if any.
  [[nodiscard]] virtual DosError RemoveStaleTemporaries(Handle dir, const std::string& name) = 0;
  // Gives the open file the owner, group and permission bits of the file Of
  // describes. The permission bits are given in any case, but the set-user-ID,
  // set-group-ID and sticky bits only where the owner is kept (and set-group-ID only
  // where the group is too): a copy owned by this program's user never carries them.
  // Access denied when the owner or the group could not be given (the group is kept
  // where the owner alone cannot be).
  [[nodiscard]] virtual DosError KeepOwner(Handle file, const FileStatus& of) = 0;
  // Opens the ordinary file Name in Dir for reading and writing, never truncated,
  // and creates it when missing (Created tells). A link at Name is refused, never
  // followed.
  [[nodiscard]] virtual DosError OpenForRewrite(Handle dir, const std::string& name, Handle& file,
                                                bool& created) = 0;
  // Moves the file position to Offset bytes from the start.
  [[nodiscard]] virtual DosError Seek(Handle handle, std::uint64_t offset) = 0;
  // Cuts or extends the file to Size bytes.
  [[nodiscard]] virtual DosError SetSize(Handle handle, std::uint64_t size) = 0;
  // Writes the file's data through to the disk.
  [[nodiscard]] virtual DosError Flush(Handle handle) = 0;
  // Renames From over To in Dir in one step, replacing To (a link at To is
  // replaced, not followed).
  [[nodiscard]] virtual DosError Rename(Handle dir, const std::string& from, const std::string& to) = 0;
  // Writes the directory through to the disk, so that a name given in it survives a
  // power cut.
  [[nodiscard]] virtual DosError SyncDirectory(Handle dir) = 0;
  // The first stretch of data in the file at or after From: [Start, End), or Start =
  // End, at the file's size or beyond, when only a hole or nothing follows (callers
  // hold Start and End to the end they know). A file system that keeps no holes has
  // one stretch, to the end. The file's position is not kept.
  [[nodiscard]] virtual DosError NextData(Handle file, std::uint64_t from, std::uint64_t& start,
                                          std::uint64_t& end) = 0;
  // The user this program runs as: the owner of the files it makes.
  virtual std::uint32_t UserId() = 0;
  // How a signal handler removes a temporary file named in a directory of these
  // services, or none where there is nothing on disk to remove.
  virtual SignalSafeRemover RemoverForSignals() { return nullptr; }
};

// The file services over the host's file system (POSIX).
std::unique_ptr<Files> MakeHostFiles();

}  // namespace tui::platform
