/*
 * Serves file calls from memory: files_ maps a path to a shared File, dirs_ holds directory paths,
 * and open_ maps each handle to its File or directory path. Calls that take a whole path mostly
 * pass it through Resolve, which forgives the case of the last name; calls that take a directory
 * handle and a name match exactly, except NameIn, which looks up the stored spelling. Since names
 * and handles share the File, deleting or renaming a name leaves open handles working. Times come
 * from a counter, not from a real clock.
 */
#include "tui/platform/testing/memory_files.h"

#include <algorithm>
#include <cstring>

#include "tui/platform/files/file_names.h"

namespace tui::platform {

namespace {

std::string NameOf(const std::string& path) {
  const PathParts parts = SplitPath(path);
  return parts.Name + parts.Ext;
}

// "" is the current directory, the root.
std::string DirOf(const std::string& path) {
  const std::string dir = SplitPath(path).Dir;
  return dir.empty() ? "/" : dir;
}

}  // namespace

MemoryFiles::MemoryFiles() { dirs_.insert("/"); }

// The stored form ends in '/', so "/a" and "/a/" are one entry, and lookups elsewhere add the '/'
// before searching dirs_. Parent directories are not added.
void MemoryFiles::AddDirectory(const std::string& path) {
  std::string dir = path;
  if (dir.empty() || dir.back() != '/') dir += '/';
  dirs_.insert(dir);
}

// A file already there keeps its File object, so open handles and other names of it see the new
// bytes. Unlike Create, this does not check that the directory exists.
void MemoryFiles::Put(const std::string& path, std::string_view bytes) {
  auto& file = files_[Resolve(path)];
  if (!file) file = std::make_shared<File>();
  file->Bytes.assign(bytes.begin(), bytes.end());
  Touch(*file);
}

std::optional<std::string> MemoryFiles::Get(const std::string& path) const {
  const auto found = files_.find(Resolve(path));
  if (found == files_.end()) return std::nullopt;
  return std::string(found->second->Bytes.begin(), found->second->Bytes.end());
}

std::vector<std::string> MemoryFiles::Names(const std::string& dir) const {
  std::vector<std::string> names;
  // Here dir must end in '/'. For "/a/", the path "/a/b.txt" gives "b.txt", while "/a/c/d" is
  // refused because another '/' follows the prefix.
  const auto inDir = [&dir](const std::string& path) {
    return path.size() > dir.size() && path.compare(0, dir.size(), dir) == 0 &&
           path.find('/', dir.size()) == std::string::npos;
  };
  for (const auto& [path, file] : files_)
    if (inDir(path)) names.push_back(path.substr(dir.size()));
  for (const std::string& sub : dirs_) {
    // Without its last '/', a subdirectory passes the same test as a file. The root becomes "" and
    // so is not listed inside itself.
    const std::string path = sub.substr(0, sub.size() - 1);
    if (inDir(path)) names.push_back(path.substr(dir.size()));
  }
  std::sort(names.begin(), names.end());
  return names;
}

// An exact match wins; otherwise the first name in sorted order that is equal but for case is
// taken. Only the last part of the path is matched this way, the directory must be spelled as
// stored. With no match the path comes back unchanged, so Create and Put can use it as a new name.
std::string MemoryFiles::Resolve(const std::string& path) const {
  if (files_.count(path) != 0 || dirs_.count(path + "/") != 0) return path;
  const std::string name = NameOf(path);
  if (name.empty()) return path;
  const std::string dir = DirOf(path);
  for (const std::string& candidate : Names(dir)) {
    if (EqualIgnoringCase(candidate, name)) return SplitPath(path).Dir + candidate;
  }
  return path;
}

bool MemoryFiles::DirectoryExists(const std::string& dir) const { return dirs_.count(dir.empty() ? "/" : dir) != 0; }

// Tells a missing file in an existing directory from a missing directory, which callers report
// with different codes.
DosError MemoryFiles::Missing(const std::string& path) const {
  return DirectoryExists(SplitPath(path).Dir) ? DosFileNotFound : DosPathNotFound;
}

MemoryFiles::OpenFile* MemoryFiles::Find(Handle handle) {
  const auto found = open_.find(handle);
  return found == open_.end() ? nullptr : &found->second;
}

// Null for an unknown handle and for a file's handle; callers turn both into DosInvalidHandle. The
// result points into the open_ entry, so it must not be used after that handle is closed.
const std::string* MemoryFiles::DirectoryOf(Handle dir) const {
  const auto found = open_.find(dir);
  return found == open_.end() || found->second.Data ? nullptr : &found->second.Dir;
}

// The handle holds its own reference to the File and starts at position 0. Numbers count up, so
// closing a handle does not free its number for the next one.
DosError MemoryFiles::Adopt(std::shared_ptr<File> file, bool nameless, Handle& handle) {
  handle = next_++;
  open_[handle] = OpenFile{std::move(file), {}, 0, nameless};
  return DosOk;
}

FileStatus MemoryFiles::StatusOfFile(const std::shared_ptr<File>& file) const {
  FileStatus status;
  status.Kind = EntryKind::OrdinaryFile;
  status.Device = 1;
  // The object's address serves as its identity: two names of one File report the same inode.
  // Links is counted by walking files_, and is 0 for a file that has a handle but no name.
  status.Inode = reinterpret_cast<std::uintptr_t>(file.get());
  status.Size = file->Bytes.size();
  status.ModifiedNs = file->ModifiedNs;
  status.ChangedNs = file->ChangedNs;
  status.Owner = file->Owner;
  status.Group = file->Group;
  status.Mode = file->Mode;
  status.Links = static_cast<std::uint32_t>(
      std::count_if(files_.begin(), files_.end(), [&file](const auto& entry) { return entry.second == file; }));
  return status;
}

bool MemoryFiles::Held(const std::shared_ptr<File>& file) const {
  return std::any_of(open_.begin(), open_.end(), [&file](const auto& entry) { return entry.second.Data == file; });
}

DosError MemoryFiles::Open(const std::string& path, Handle& handle) {
  handle = NoHandle;
  const std::string actual = Resolve(path);
  const auto found = files_.find(actual);
  if (found != files_.end()) return Adopt(found->second, false, handle);
  return dirs_.count(actual + "/") != 0 ? DosAccessDenied : Missing(actual);
}

DosError MemoryFiles::Create(const std::string& path, Handle& handle) {
  handle = NoHandle;
  const std::string actual = Resolve(path);
  if (dirs_.count(actual + "/") != 0) return DosAccessDenied;
  if (!DirectoryExists(SplitPath(actual).Dir)) return DosPathNotFound;
  // An existing file is emptied in place, so other handles on it see the loss at once while their
  // positions stay where they were.
  auto& file = files_[actual];
  if (!file) file = std::make_shared<File>();
  file->Bytes.clear();
  Touch(*file);
  return Adopt(file, false, handle);
}

DosError MemoryFiles::Read(Handle handle, void* buffer, std::size_t count, std::size_t& moved) {
  moved = 0;
  OpenFile* open = Find(handle);
  if (!open || !open->Data) return DosInvalidHandle;
  const auto& bytes = open->Data->Bytes;
  // Position may lie beyond the end after Seek or SetSize; the test keeps the unsigned subtraction
  // from wrapping, and the read then moves 0 bytes and still succeeds. With 10 bytes, position 8
  // and count 5, it moves 2.
  if (open->Position < bytes.size()) moved = std::min<std::size_t>(count, bytes.size() - open->Position);
  if (moved > 0) std::memcpy(buffer, bytes.data() + open->Position, moved);
  open->Position += moved;
  return DosOk;
}

DosError MemoryFiles::Write(Handle handle, const void* buffer, std::size_t count, std::size_t& moved) {
  moved = 0;
  OpenFile* open = Find(handle);
  if (!open || !open->Data) return DosInvalidHandle;
  auto& bytes = open->Data->Bytes;
  // A write beyond the end fills the gap with zeros: 3 bytes, position 5 and count 2 give a size
  // of 7, with bytes 3 and 4 zero. A write inside the file leaves its size alone.
  if (bytes.size() < open->Position + count) bytes.resize(open->Position + count);
  if (count > 0) std::memcpy(bytes.data() + open->Position, buffer, count);
  open->Position += count;
  Touch(*open->Data);
  moved = count;
  return DosOk;
}

DosError MemoryFiles::Close(Handle handle) { return open_.erase(handle) != 0 ? DosOk : DosInvalidHandle; }

DosError MemoryFiles::Delete(const std::string& path) {
  const std::string actual = Resolve(path);
  if (dirs_.count(actual + "/") != 0) return DosAccessDenied;
  // Only the name goes; the File lives on while a handle or another name refers to it.
  return files_.erase(actual) != 0 ? DosOk : Missing(actual);
}

DosError MemoryFiles::FindFirstEntry(const std::string& pattern, std::uint8_t mask, DirEntry& found) {
  const std::string name = NameOf(pattern);
  if (name.empty()) return DosFileNotFound;
  const std::string dirPart = SplitPath(pattern).Dir;
  if (!DirectoryExists(dirPart)) return DosPathNotFound;
  const auto attributes = [this, &dirPart](const std::string& entry) {
    std::uint8_t attr = dirs_.count(dirPart + entry + "/") != 0 ? AttrDirectory : 0;
    if (entry[0] == '.') attr |= AttrHidden;
    return attr;
  };
  // A plain name is looked up ignoring case and reports the stored spelling. If its attributes do
  // not fit the mask, it counts as not found, just as if it were absent.
  if (!HasWildcard(name)) {
    const std::string actual = Resolve(pattern);
    if (files_.count(actual) == 0 && dirs_.count(actual + "/") == 0) return Missing(actual);
    const std::string entry = NameOf(actual);
    if (!FitsMask(attributes(entry), mask)) return DosFileNotFound;
    found = DirEntry{attributes(entry), entry};
    return DosOk;
  }
  // Names is sorted, so the match returned does not depend on the order in which files were added.
  // A pattern that matches nothing ends in DosNoMoreFiles, not DosFileNotFound.
  for (const std::string& entry : Names(dirPart.empty() ? "/" : dirPart)) {
    if (!MatchesWildcard(name, entry) || !FitsMask(attributes(entry), mask)) continue;
    found = DirEntry{attributes(entry), entry};
    return DosOk;
  }
  return DosNoMoreFiles;
}

std::int32_t MemoryFiles::DriveSize(int) { return -1; }

std::string MemoryFiles::FullPath(const std::string& name) { return !name.empty() && name[0] == '/' ? name : "/" + name; }

// Skips Resolve on purpose of the exact test: "/A" is not found when only "/a" is stored.
bool MemoryFiles::ExistsAsTyped(const std::string& path) {
  return files_.count(path) != 0 || dirs_.count(path + "/") != 0;
}

DosError MemoryFiles::Status(const std::string& path, FileStatus& status) {
  const std::string actual = Resolve(path);
  status = FileStatus{};
  const auto found = files_.find(actual);
  if (found == files_.end()) {
    if (dirs_.count(actual + "/") == 0) return Missing(actual);
    status.Kind = EntryKind::Directory;
    return DosOk;
  }
  status = StatusOfFile(found->second);
  return DosOk;
}

DosError MemoryFiles::OpenDirectory(const std::string& path, Handle& dir) {
  dir = NoHandle;
  std::string actual = path.empty() ? "/" : path;
  if (actual.back() != '/') actual += '/';
  if (dirs_.count(actual) == 0) return DosPathNotFound;
  dir = next_++;
  // The null Data is what marks a directory handle: DirectoryOf accepts it, while Read, Write,
  // Seek and SetSize refuse it.
  open_[dir] = OpenFile{nullptr, actual, 0, false};
  return DosOk;
}

DosError MemoryFiles::OpenDirectoryIn(Handle dir, const std::string& name, Handle& sub) {
  sub = NoHandle;
  const std::string* path = DirectoryOf(dir);
  if (!path) return DosInvalidHandle;
  return OpenDirectory(*path + name, sub);
}

std::string MemoryFiles::NameIn(Handle dir, const std::string& name) {
  const std::string* path = DirectoryOf(dir);
  return path ? NameOf(Resolve(*path + name)) : name;
}

DosError MemoryFiles::OpenIn(Handle dir, const std::string& name, Access, Handle& file, FileStatus& status) {
  file = NoHandle;
  const std::string* path = DirectoryOf(dir);
  if (!path) return DosInvalidHandle;
  const auto found = files_.find(*path + name);
  if (found != files_.end()) {
    // The status describes the very File the handle will hold. The requested access is ignored, so
    // the handle can both read and write.
    status = StatusOfFile(found->second);
    return Adopt(found->second, false, file);
  }
  return dirs_.count(*path + name + "/") != 0 ? DosAccessDenied : DosFileNotFound;
}

DosError MemoryFiles::FollowLink(Handle, const std::string&, Handle& targetDir, std::string&) {
  targetDir = NoHandle;
  return DosFileNotFound;  // there are no links here
}

DosError MemoryFiles::StatusOf(Handle handle, FileStatus& status) {
  const OpenFile* open = Find(handle);
  if (!open) return DosInvalidHandle;
  status = open->Data ? StatusOfFile(open->Data) : FileStatus{};
  return DosOk;
}

DosError MemoryFiles::StatusIn(Handle dir, const std::string& name, FileStatus& status) {
  const std::string* path = DirectoryOf(dir);
  if (!path) return DosInvalidHandle;
  const auto found = files_.find(*path + name);
  if (found == files_.end()) {
    status = FileStatus{};
    return dirs_.count(*path + name + "/") != 0 ? DosOk : DosFileNotFound;
  }
  status = StatusOfFile(found->second);
  return DosOk;
}

DosError MemoryFiles::MayWrite(Handle dir, const std::string& name) {
  FileStatus status;
  if (const DosError error = StatusIn(dir, name, status); error != DosOk) return error;
  // One write bit of owner, group or others is enough: 0640 passes, 0444 does not. Opening and
  // writing do not look at Mode, so a caller that respects it must ask here first.
  return (status.Mode & 0222) != 0 ? DosOk : DosAccessDenied;
}

DosError MemoryFiles::DeleteIn(Handle dir, const std::string& name) {
  const std::string* path = DirectoryOf(dir);
  if (!path) return DosInvalidHandle;
  if (dirs_.count(*path + name + "/") != 0) return DosAccessDenied;
  return files_.erase(*path + name) != 0 ? DosOk : DosFileNotFound;
}

// The new file is not in files_ and exists only through its handle until Link names it; closing
// the handle before that discards it. The counter gives each call a new number for its suffix.
DosError MemoryFiles::CreateTemporaryBeside(Handle dir, const std::string& name, Handle& file,
                                            std::string& temporaryName, bool& named) {
  file = NoHandle;
  if (!DirectoryOf(dir)) return DosInvalidHandle;
  temporaryName = TemporaryPrefix(name) + TemporarySuffix(++temporaries_);
  named = false;
  auto created = std::make_shared<File>();
  created->Mode = 0600;
  Touch(*created);
  return Adopt(std::move(created), true, file);
}

DosError MemoryFiles::Link(Handle file, Handle dir, std::string& temporaryName) {
  OpenFile* open = Find(file);
  const std::string* path = DirectoryOf(dir);
  if (!open || !open->Data || !path) return DosInvalidHandle;
  // A file that already has a name is left as it is, so calling Link again is harmless. A name
  // already taken by a file is refused, not replaced.
  if (!open->Nameless) return DosOk;
  if (files_.count(*path + temporaryName) != 0) return DosAccessDenied;
  files_[*path + temporaryName] = open->Data;
  open->Nameless = false;
  open->Data->ChangedNs = clock_++;
  return DosOk;
}

DosError MemoryFiles::RemoveStaleTemporaries(Handle dir, const std::string& name) {
  const std::string* path = DirectoryOf(dir);
  if (!path) return DosInvalidHandle;
  const std::string prefix = TemporaryPrefix(name);
  // Names returns a copy, so erasing from files_ inside the loop is allowed. A temporary that a
  // handle still holds is in use and stays, as does one whose File has another name. An empty name
  // selects the temporaries of every file.
  for (const std::string& entry : Names(*path)) {
    const auto found = files_.find(*path + entry);
    const bool temporary = name.empty() ? IsAnyTemporaryName(entry) : IsTemporaryName(entry, prefix);
    if (found == files_.end() || !temporary || Held(found->second)) continue;
    if (StatusOfFile(found->second).Links == 1) files_.erase(found);
  }
  return DosOk;
}

// Copies owner, group and mode from the given status, as when a new file is to stand in for an old
// one. The contents and their modification time stay untouched.
DosError MemoryFiles::KeepOwner(Handle file, const FileStatus& of) {
  OpenFile* open = Find(file);
  if (!open || !open->Data) return DosInvalidHandle;
  open->Data->Owner = of.Owner;
  open->Data->Group = of.Group;
  open->Data->Mode = of.Mode;
  open->Data->ChangedNs = clock_++;
  return DosOk;
}

DosError MemoryFiles::OpenForRewrite(Handle dir, const std::string& name, Handle& file, bool& created) {
  file = NoHandle;
  created = false;
  const std::string* path = DirectoryOf(dir);
  if (!path) return DosInvalidHandle;
  const std::string actual = *path + name;
  const auto found = files_.find(actual);
  // Unlike Create, this keeps the old bytes, with the position at 0; a shorter new text needs
  // SetSize to cut off the rest.
  if (found != files_.end()) return Adopt(found->second, false, file);
  if (dirs_.count(actual + "/") != 0) return DosAccessDenied;
  auto made = std::make_shared<File>();
  Touch(*made);
  // The map must take its reference before the move below empties made.
  files_[actual] = made;
  created = true;
  return Adopt(std::move(made), false, file);
}

DosError MemoryFiles::Seek(Handle handle, std::uint64_t offset) {
  OpenFile* open = Find(handle);
  if (!open || !open->Data) return DosInvalidHandle;
  // No bound is checked: beyond the end, Read moves nothing and Write fills the gap.
  open->Position = offset;
  return DosOk;
}

DosError MemoryFiles::SetSize(Handle handle, std::uint64_t size) {
  OpenFile* open = Find(handle);
  if (!open || !open->Data) return DosInvalidHandle;
  // Growth adds zeros. Positions of open handles do not move, even when they now lie beyond the
  // end.
  open->Data->Bytes.resize(size);
  Touch(*open->Data);
  return DosOk;
}

DosError MemoryFiles::Flush(Handle handle) { return Find(handle) ? DosOk : DosInvalidHandle; }

DosError MemoryFiles::Rename(Handle dir, const std::string& from, const std::string& to) {
  const std::string* path = DirectoryOf(dir);
  if (!path) return DosInvalidHandle;
  const auto found = files_.find(*path + from);
  if (found == files_.end()) return DosFileNotFound;
  if (dirs_.count(*path + to + "/") != 0) return DosAccessDenied;
  // Erasing ends the iterator, so the File is kept here first. A file already named to is
  // replaced, though handles open on it keep the old contents; renaming a file to its own name
  // puts it back.
  const std::shared_ptr<File> file = found->second;
  files_.erase(found);
  files_[*path + to] = file;
  file->ChangedNs = clock_++;
  return DosOk;
}

DosError MemoryFiles::SyncDirectory(Handle dir) { return DirectoryOf(dir) ? DosOk : DosInvalidHandle; }

DosError MemoryFiles::NextData(Handle file, std::uint64_t from, std::uint64_t& start, std::uint64_t& end) {
  const OpenFile* open = Find(file);
  if (!open || !open->Data) return DosInvalidHandle;
  // The whole file counts as one run of data, without holes. With 10 bytes, from 4 gives 4 to 10,
  // and from 12 gives the empty run 10 to 10.
  end = open->Data->Bytes.size();
  start = std::min(from, end);
  return DosOk;
}

}  // namespace tui::platform
