#include "tui/temporary_file.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "tui/platform/host_process.h"

namespace tui {

namespace {

// The temporary files that have a name and are not yet renamed or removed, as git
// keeps its list of live temporary files: a signal handler walks it, so an entry is
// written whole before it is marked live, and nothing here allocates.
struct LiveTemporary {
  enum : int { Free, Filling, Live };
  std::atomic<int> State{Free};
  Files::Handle Dir = Files::NoHandle;
  Files::SignalSafeRemover Remove = nullptr;
  char Name[256] = {};
};
constexpr std::size_t MostLive = 8;  // a save has two at most, one after the other
LiveTemporary live[MostLive];

int Enter(Files::Handle dir, const std::string& name, Files::SignalSafeRemover remove) {
  if (remove == nullptr || name.size() >= sizeof live[0].Name) return -1;
  platform::SetStopCleanup(RemoveLiveTemporaries);
  for (std::size_t i = 0; i < MostLive; ++i) {
    int expected = LiveTemporary::Free;
    if (!live[i].State.compare_exchange_strong(expected, LiveTemporary::Filling)) continue;
    live[i].Dir = dir;
    live[i].Remove = remove;
    std::memcpy(live[i].Name, name.c_str(), name.size() + 1);
    live[i].State.store(LiveTemporary::Live);
    return static_cast<int>(i);
  }
  return -1;
}

void Leave(int slot) {
  if (slot >= 0) live[static_cast<std::size_t>(slot)].State.store(LiveTemporary::Free);
}

}  // namespace

void RemoveLiveTemporaries() {
  for (LiveTemporary& entry : live) {
    int expected = LiveTemporary::Live;
    if (entry.State.compare_exchange_strong(expected, LiveTemporary::Filling)) {
      entry.Remove(entry.Dir, entry.Name);
      entry.State.store(LiveTemporary::Free);
    }
  }
}

TemporaryFile::TemporaryFile(Files::Handle dir, std::string name, bool cleaned)
    : dir_(dir), target_(std::move(name)), cleaned_(cleaned) {}

DosError TemporaryFile::CreateBeside() {
  Files& files = FileServices();
  inPlace_ = false;
  refused_ = short_ = false;
  position_ = written_ = extent_ = at_ = 0;
  // What a killed save left beside Target goes now; it is never used again.
  if (!cleaned_) static_cast<void>(files.RemoveStaleTemporaries(dir_, target_));
  GuardTemporaries();
  // The file made and entered on the list at once, with no stop between.
  const platform::StopSignalsHeld held;
  const DosError error = files.CreateTemporaryBeside(dir_, target_, file_.Handle(), path_, named_);
  owned_ = error == DosOk;
  if (owned_ && named_) slot_ = Enter(dir_, path_, files.RemoverForSignals());
  return error;
}

DosError TemporaryFile::CreateInPlace() {
  Files& files = FileServices();
  rewriting_.emplace();
  path_ = target_;
  inPlace_ = true;
  refused_ = short_ = false;
  position_ = keptTo_ = at_ = 0;
  old_.clear();
  created_ = false;
  DosError error = files.OpenForRewrite(dir_, target_, file_.Handle(), created_);
  owned_ = error == DosOk;
  if (error == DosOk) error = files.StatusOf(file_.Handle(), found_);
  written_ = extent_ = 0;
  if (error != DosOk) static_cast<void>(Discard());  // nothing was written yet
  return error;
}

DosError TemporaryFile::KeepOwnerOf(const FileStatus& of) { return FileServices().KeepOwner(file_.Handle(), of); }

DosError TemporaryFile::KeepOldBytes(std::uint64_t at, std::uint64_t count) {
  const std::uint64_t from = std::max(at, keptTo_);
  const std::uint64_t to = std::min(at + count, found_.Size);
  keptTo_ = std::max(keptTo_, at + count);
  if (!inPlace_ || created_ || from >= to) return DosOk;
  Files& files = FileServices();
  OldBytes kept{from, std::vector<std::uint8_t>(static_cast<std::size_t>(to - from))};
  std::size_t moved = 0;
  DosError error = files.Seek(file_.Handle(), from);
  if (error == DosOk) error = files.Read(file_.Handle(), kept.Bytes.data(), kept.Bytes.size(), moved);
  at_ = error == DosOk ? from + moved : Unknown;
  if (error == DosOk && moved != kept.Bytes.size()) error = platform::DosDiskReadError;
  if (error == DosOk) old_.push_back(std::move(kept));
  return error;
}

DosError TemporaryFile::WriteAt(std::uint64_t at, const void* buffer, std::size_t count, std::size_t& moved) {
  Files& files = FileServices();
  moved = 0;
  DosError error = KeepOldBytes(at, count);
  if (error == DosOk && at != at_) error = files.Seek(file_.Handle(), at);
  if (error == DosOk) error = files.Write(file_.Handle(), buffer, count, moved);
  at_ = error == DosOk ? at + moved : Unknown;
  // A failed write may have changed any byte it was given.
  written_ = std::max(written_, at + (error == DosOk ? moved : count));
  extent_ = std::max(extent_, at + moved);
  if (error == DosOk && moved < count) short_ = true;
  position_ = at + moved;
  return error;
}

DosError TemporaryFile::Write(const void* buffer, std::size_t count, std::size_t& moved) {
  return WriteAt(position_, buffer, count, moved);
}

DosError TemporaryFile::ZeroDataIn(std::uint64_t from, std::uint64_t to) {
  Files& files = FileServices();
  static const std::vector<std::uint8_t> zeros(64 * 1024);
  while (from < to) {
    std::uint64_t start = 0, end = 0;
    at_ = Unknown;
    if (const DosError error = files.NextData(file_.Handle(), from, start, end); error != DosOk) return error;
    if (start >= to) return DosOk;
    end = std::min(end, to);
    for (std::uint64_t at = start; at < end;) {
      const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(end - at, zeros.size()));
      std::size_t moved = 0;
      if (const DosError error = WriteAt(at, zeros.data(), count, moved); error != DosOk || moved < count) return error;
      at += count;
    }
    from = end;
  }
  return DosOk;
}

DosError TemporaryFile::CopyFrom(Files::Handle source, std::uint64_t begin, std::uint64_t end, std::size_t block,
                                 const std::function<bool()>& goOn, bool& copied) {
  Files& files = FileServices();
  copied = false;
  std::vector<std::uint8_t> buffer(static_cast<std::size_t>(std::min<std::uint64_t>(block, end - std::min(begin, end))));
  std::uint64_t at = begin;
  while (at < end) {
    std::uint64_t dataStart = 0, dataEnd = 0;
    if (const DosError error = files.NextData(source, at, dataStart, dataEnd); error != DosOk) return error;
    dataStart = std::min(dataStart, end);
    dataEnd = std::min(dataEnd, end);
    // A hole in Source: nothing to copy, but in place the old bytes there must go.
    if (inPlace_ && dataStart > at) {
      if (const DosError error = ZeroDataIn(at, dataStart); error != DosOk || short_) return error;
    }
    at = dataStart;
    if (dataStart == dataEnd) break;  // only a hole to the end, or the end of Source
    while (at < dataEnd) {
      const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(dataEnd - at, buffer.size()));
      std::size_t n = 0, m = 0;
      DosError error = files.Seek(source, at);
      if (error == DosOk) error = files.Read(source, buffer.data(), count, n);
      if (error == DosOk && n == 0) {
        // Source ends sooner than it did a moment ago: the copy ends there too.
        copied = true;
        return DosOk;
      }
      if (error == DosOk) error = WriteAt(at, buffer.data(), n, m);
      if (error != DosOk || m != n) return error;
      at += n;
      if (goOn && !goOn()) return DosOk;
    }
  }
  // Up to End, a hole at the end included.
  extent_ = std::max(extent_, std::max(at, end));
  copied = true;
  return DosOk;
}

DosError TemporaryFile::Complete(std::uint64_t size) {
  Files& files = FileServices();
  // The size on disk now: what the file had in place, or what the writes reached.
  const std::uint64_t now = std::max(written_, inPlace_ ? found_.Size : 0);
  DosError error = KeepOldBytes(size, now > size ? now - size : 0);
  // Only a size that changes is set: a file system that cannot set one (FUSE FAT)
  // still saves a file whose size stays.
  if (error == DosOk && size != now) error = files.SetSize(file_.Handle(), size);
  written_ = size;
  if (error == DosOk) error = files.Flush(file_.Handle());
  return error;
}

DosError TemporaryFile::Commit() {
  refused_ = false;
  if (inPlace_) {
    const DosError error = file_.Close();
    if (error == DosOk) {
      owned_ = false;
      rewriting_.reset();
    }
    return error;
  }
  return CommitBeside();
}

DosError TemporaryFile::CommitBeside() {
  Files& files = FileServices();
  DosError error = DosOk;
  {
    const platform::StopSignalsHeld held;
    error = files.Link(file_.Handle(), dir_, path_);
    if (error == DosOk && !named_) {
      named_ = true;
      slot_ = Enter(dir_, path_, files.RemoverForSignals());
    }
  }
  refused_ = error == DosAccessDenied;
  if (error != DosOk) return error;
  error = files.Rename(dir_, path_, target_);
  refused_ = error == DosAccessDenied;
  if (error != DosOk) return error;
  // The name is Target's now: nothing is left to remove, and the lock may go.
  owned_ = false;
  Leave(std::exchange(slot_, -1));
  static_cast<void>(file_.Close());  // written through already: the close has nothing left to lose
  return files.SyncDirectory(dir_);
}

DosError TemporaryFile::PutBackOldBytes() {
  Files& files = FileServices();
  // Opened again (never made: a Target gone meanwhile has nothing to put back into).
  FileStatus now;
  DosError error = file_.IsOpen() ? files.StatusOf(file_.Handle(), now)
                                  : files.OpenIn(dir_, target_, platform::Access::ReadWrite, file_.Handle(), now);
  // Only the file it was: another one put there since is not written.
  if (error == DosOk && !platform::SameFile(now, found_)) error = DosAccessDenied;
  bool changed = false;
  at_ = Unknown;
  for (const OldBytes& kept : old_) {
    std::size_t moved = 0;
    if (error == DosOk) error = files.Seek(file_.Handle(), kept.At);
    if (error == DosOk) error = files.Write(file_.Handle(), kept.Bytes.data(), kept.Bytes.size(), moved);
    if (error == DosOk && moved != kept.Bytes.size()) error = platform::DosDiskWriteError;
    changed = true;
  }
  if (error == DosOk && now.Size != found_.Size) {
    error = files.SetSize(file_.Handle(), found_.Size);
    changed = true;
  }
  if (error == DosOk && changed) error = files.Flush(file_.Handle());
  return error;
}

bool TemporaryFile::HoldsOldBytes() {
  Files& files = FileServices();
  FileStatus now;
  if (!file_.IsOpen() || files.StatusOf(file_.Handle(), now) != DosOk || !platform::SameFile(now, found_) ||
      now.Size != found_.Size)
    return false;
  for (const OldBytes& kept : old_) {
    std::vector<std::uint8_t> bytes(kept.Bytes.size());
    std::size_t moved = 0;
    if (files.Seek(file_.Handle(), kept.At) != DosOk ||
        files.Read(file_.Handle(), bytes.data(), bytes.size(), moved) != DosOk || moved != bytes.size() ||
        bytes != kept.Bytes)
      return false;
  }
  return true;
}

void TemporaryFile::Forget() {
  owned_ = false;
  old_.clear();
  Leave(std::exchange(slot_, -1));
  rewriting_.reset();
}

DosError TemporaryFile::Discard() {
  if (!owned_) {
    rewriting_.reset();
    return file_.Close();
  }
  Files& files = FileServices();
  if (inPlace_ && !created_) {
    DosError error = PutBackOldBytes();
    // What the file holds decides, whatever failed on the way: a step that could
    // not be taken may have had nothing to undo.
    if (error != DosOk && HoldsOldBytes()) error = DosOk;
    const DosError closeError = file_.Close();
    Forget();
    return error != DosOk ? error : closeError;
  }
  DosError error = file_.Close();
  // A nameless file is gone once closed; a named one, or a Target made here, is removed.
  if (inPlace_ || named_) {
    const DosError deleteError = files.DeleteIn(dir_, path_);
    if (error == DosOk) error = deleteError;
  }
  Forget();
  return error;
}

}  // namespace tui
