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

void MemoryFiles::AddDirectory(const std::string& path) {
  std::string dir = path;
  if (dir.empty() || dir.back() != '/') dir += '/';
  dirs_.insert(dir);
}

void MemoryFiles::Put(const std::string& path, std::string_view bytes) {
  auto& file = files_[Resolve(path)];
  if (!file) file = std::make_shared<File>();
  file->Bytes.assign(bytes.begin(), bytes.end());
  file->ModifiedNs = clock_++;
}

std::optional<std::string> MemoryFiles::Get(const std::string& path) const {
  const auto found = files_.find(Resolve(path));
  if (found == files_.end()) return std::nullopt;
  return std::string(found->second->Bytes.begin(), found->second->Bytes.end());
}

std::vector<std::string> MemoryFiles::Names(const std::string& dir) const {
  std::vector<std::string> names;
  const auto inDir = [&dir](const std::string& path) {
    return path.size() > dir.size() && path.compare(0, dir.size(), dir) == 0 &&
           path.find('/', dir.size()) == std::string::npos;
  };
  for (const auto& [path, file] : files_)
    if (inDir(path)) names.push_back(path.substr(dir.size()));
  for (const std::string& sub : dirs_) {
    const std::string path = sub.substr(0, sub.size() - 1);
    if (inDir(path)) names.push_back(path.substr(dir.size()));
  }
  std::sort(names.begin(), names.end());
  return names;
}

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

DosError MemoryFiles::Missing(const std::string& path) const {
  return DirectoryExists(SplitPath(path).Dir) ? DosFileNotFound : DosPathNotFound;
}

MemoryFiles::OpenFile* MemoryFiles::Find(Handle handle) {
  const auto found = open_.find(handle);
  return found == open_.end() ? nullptr : &found->second;
}

DosError MemoryFiles::Adopt(std::shared_ptr<File> file, bool nameless, Handle& handle) {
  handle = next_++;
  open_[handle] = OpenFile{std::move(file), 0, nameless};
  return DosOk;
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
  bool created = false;
  DosError error = OpenForRewrite(path, handle, created);
  if (error == DosOk) error = SetSize(handle, 0);
  return error;
}

DosError MemoryFiles::Read(Handle handle, void* buffer, std::size_t count, std::size_t& moved) {
  moved = 0;
  OpenFile* open = Find(handle);
  if (!open) return DosInvalidHandle;
  const auto& bytes = open->Data->Bytes;
  if (open->Position < bytes.size()) moved = std::min<std::size_t>(count, bytes.size() - open->Position);
  if (moved > 0) std::memcpy(buffer, bytes.data() + open->Position, moved);
  open->Position += moved;
  return DosOk;
}

DosError MemoryFiles::Write(Handle handle, const void* buffer, std::size_t count, std::size_t& moved) {
  moved = 0;
  OpenFile* open = Find(handle);
  if (!open) return DosInvalidHandle;
  auto& bytes = open->Data->Bytes;
  if (bytes.size() < open->Position + count) bytes.resize(open->Position + count);
  if (count > 0) std::memcpy(bytes.data() + open->Position, buffer, count);
  open->Position += count;
  open->Data->ModifiedNs = clock_++;
  moved = count;
  return DosOk;
}

DosError MemoryFiles::Close(Handle handle) { return open_.erase(handle) != 0 ? DosOk : DosInvalidHandle; }

DosError MemoryFiles::Delete(const std::string& path) {
  const std::string actual = Resolve(path);
  if (dirs_.count(actual + "/") != 0) return DosAccessDenied;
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
  if (!HasWildcard(name)) {
    const std::string actual = Resolve(pattern);
    if (files_.count(actual) == 0 && dirs_.count(actual + "/") == 0) return Missing(actual);
    const std::string entry = NameOf(actual);
    if (!FitsMask(attributes(entry), mask)) return DosFileNotFound;
    found = DirEntry{attributes(entry), entry};
    return DosOk;
  }
  for (const std::string& entry : Names(dirPart.empty() ? "/" : dirPart)) {
    if (!MatchesWildcard(name, entry) || !FitsMask(attributes(entry), mask)) continue;
    found = DirEntry{attributes(entry), entry};
    return DosOk;
  }
  return DosNoMoreFiles;
}

std::int32_t MemoryFiles::DriveSize(int) { return -1; }

std::string MemoryFiles::FullPath(const std::string& name) { return !name.empty() && name[0] == '/' ? name : "/" + name; }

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
  const File& file = *found->second;
  status.Kind = EntryKind::OrdinaryFile;
  status.Size = file.Bytes.size();
  status.ModifiedNs = file.ModifiedNs;
  status.Owner = file.Owner;
  status.Group = file.Group;
  status.Mode = file.Mode;
  status.Links = 1;
  return DosOk;
}

std::string MemoryFiles::LinkTarget(const std::string& path) { return Resolve(path); }

DosError MemoryFiles::CreateTemporaryBeside(const std::string& path, Handle& handle, std::string& temporaryPath,
                                            bool& named) {
  handle = NoHandle;
  const std::string actual = Resolve(path);
  if (!DirectoryExists(SplitPath(actual).Dir)) return DosPathNotFound;
  temporaryPath = SplitPath(actual).Dir + TemporaryPrefix(NameOf(actual)) + TemporarySuffix(++temporaries_);
  named = false;
  auto file = std::make_shared<File>();
  file->Mode = 0600;
  file->ModifiedNs = clock_++;
  return Adopt(std::move(file), true, handle);
}

DosError MemoryFiles::Link(Handle handle, const std::string& temporaryPath) {
  OpenFile* open = Find(handle);
  if (!open) return DosInvalidHandle;
  if (!open->Nameless) return DosOk;
  if (files_.count(temporaryPath) != 0) return DosAccessDenied;
  files_[temporaryPath] = open->Data;
  open->Nameless = false;
  return DosOk;
}

DosError MemoryFiles::RemoveStaleTemporaries(const std::string& path) {
  const std::string actual = Resolve(path);
  const std::string dir = DirOf(actual);
  const std::string prefix = TemporaryPrefix(NameOf(actual));
  for (const std::string& name : Names(dir)) {
    const auto found = files_.find(dir + name);
    if (found != files_.end() && IsTemporaryName(name, prefix) && !Held(found->second)) files_.erase(found);
  }
  return DosOk;
}

DosError MemoryFiles::KeepOwner(Handle handle, const std::string& of) {
  OpenFile* open = Find(handle);
  if (!open) return DosInvalidHandle;
  const auto found = files_.find(Resolve(of));
  if (found == files_.end()) return Missing(of);
  open->Data->Owner = found->second->Owner;
  open->Data->Group = found->second->Group;
  open->Data->Mode = found->second->Mode;
  return DosOk;
}

DosError MemoryFiles::OpenForRewrite(const std::string& path, Handle& handle, bool& created) {
  handle = NoHandle;
  created = false;
  const std::string actual = Resolve(path);
  const auto found = files_.find(actual);
  if (found != files_.end()) return Adopt(found->second, false, handle);
  if (dirs_.count(actual + "/") != 0) return DosAccessDenied;
  if (!DirectoryExists(SplitPath(actual).Dir)) return DosPathNotFound;
  auto file = std::make_shared<File>();
  file->ModifiedNs = clock_++;
  files_[actual] = file;
  created = true;
  return Adopt(std::move(file), false, handle);
}

DosError MemoryFiles::Seek(Handle handle, std::uint64_t offset) {
  OpenFile* open = Find(handle);
  if (!open) return DosInvalidHandle;
  open->Position = offset;
  return DosOk;
}

DosError MemoryFiles::SetSize(Handle handle, std::uint64_t size) {
  OpenFile* open = Find(handle);
  if (!open) return DosInvalidHandle;
  open->Data->Bytes.resize(size);
  open->Data->ModifiedNs = clock_++;
  return DosOk;
}

DosError MemoryFiles::Flush(Handle handle) { return Find(handle) ? DosOk : DosInvalidHandle; }

DosError MemoryFiles::Rename(const std::string& from, const std::string& to) {
  const std::string source = Resolve(from);
  const auto found = files_.find(source);
  if (found == files_.end()) return Missing(source);
  const std::string target = Resolve(to);
  if (dirs_.count(target + "/") != 0) return DosAccessDenied;
  if (!DirectoryExists(SplitPath(target).Dir)) return DosPathNotFound;
  const std::shared_ptr<File> file = found->second;
  files_.erase(found);
  files_[target] = file;
  return DosOk;
}

DosError MemoryFiles::SyncDirectory(const std::string& path) {
  return DirectoryExists(SplitPath(Resolve(path)).Dir) ? DosOk : DosPathNotFound;
}

}  // namespace tui::platform
