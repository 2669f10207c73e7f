#include "editor/directory_save.h"

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

#include "editor/batch_report.h"
#include "tui/globals.h"
#include "tui/host.h"
#include "tui/keyboard.h"
#include "tui/message_box.h"
#include "tui/open_file.h"
#include "tui/paths.h"
#include "tui/pinned_file.h"
#include "tui/temporary_file.h"
#include "tui/text.h"

namespace editor {

namespace {

using tui::Access;
using tui::DosAccessDenied;
using tui::DosDiskReadError;
using tui::DosDiskWriteError;
using tui::DosError;
using tui::DosFileNotFound;
using tui::DosOk;
using tui::FileServices;
using tui::Files;
using tui::FileStatus;
using tui::OpenFile;
using tui::TemporaryFile;

// The copy's blocks where Esc may stop it between two of them; without a keyboard
// to look at, the copy goes in blocks as large as memory lightly allows.
constexpr std::size_t CopyBlockSize = 2048;
constexpr std::size_t LargeBlockSize = 1 << 20;
// The answers of both questions a save may ask before it writes: S goes on, Q and
// Esc leave the file as it is.
constexpr char SaveAnywayChoices[] = "~Save anyway;~Quit but don't save";

// The backup would be the file itself (a file named X.BAK): copying it there would
// leave no copy of the old contents once the save replaces it.
bool BackupIsTheFile(const std::string& backupName) {
  return tui::UpperAscii(backupName) == tui::UpperAscii(tui::NameExtOf(DirectoryPath));
}

// The counted part of the file as the program knows it: the header and Order's
// records. At most 85,978 bytes; the bytes after them never come into memory.
std::vector<std::uint8_t> CountedBytes(const std::vector<const DialEntry*>& order) {
  std::vector<std::uint8_t> bytes(HeaderSize + EntrySize * order.size());
  auto at = std::copy(SavedHeader.Bytes.begin(), SavedHeader.Bytes.end(), bytes.begin());
  for (const DialEntry* entry : order) at = std::copy(entry->Bytes.begin(), entry->Bytes.end(), at);
  return bytes;
}

// Whether the file open as Handle, just opened, was read and does not begin with
// Expected (the counted part, read in one block). A file that cannot be read shows
// no difference.
bool BeginsOtherwise(Files::Handle handle, const std::vector<std::uint8_t>& expected) {
  std::vector<std::uint8_t> bytes(expected.size());
  std::size_t moved = 0;
  if (FileServices().Read(handle, bytes.data(), bytes.size(), moved) != DosOk) return false;
  return moved != bytes.size() || bytes != expected;
}

// The question before a save that may lose something; true for Save anyway. A run
// without a screen has nobody to ask: it saves nothing, and says so.
bool SaveAnyway(const std::string& text, Reporting reporting) {
  if (reporting == Reporting::OnStandardError) {
    ReportAboutFile(DirectoryPath, text + (text.back() == '.' ? " " : ". ") + "Nothing was saved.");
    return false;
  }
  return tui::MessageBox(text, SaveAnywayChoices) == 1;
}

std::string ChangedText() { return ShownName() + " has been changed by another program;since it was loaded."; }

// A failed write's report. Error 101 is a short write, as on a full disk, unless
// Device tells that the device reported an error.
std::string SaveReport(DosError error, const std::string& path, bool damaged, bool device) {
  std::string reason = "the operating system refused the file";
  if (error == DosDiskWriteError) reason = device ? "the disk reported an error" : "fewer bytes were written than asked (disk full?)";
  if (error == DosDiskReadError) reason = "the file could not be read";
  if (error == DosAccessDenied) reason = "access denied";
  return "Runtime error " + std::to_string(error) + " writing " + tui::PrintableHostText(path) + ": " + reason + "." +
         (damaged ? " The file may be damaged." : "");
}

enum class Damage : std::uint8_t { None, Possible };

// Ends the program with the save's error. ShortWrite: the error is a write that came
// up short, not one the device reported.
[[noreturn]] void FailSave(DosError error, Damage damage = Damage::None, bool shortWrite = false) {
  tui::RunTimeError(error, SaveReport(error, DirectoryPath, damage == Damage::Possible, !shortWrite));
}

// Where the bytes after the counted entries end in a file of Size bytes: as loaded,
// as far as the file still has them.
std::uint64_t TailEnd(std::uint64_t size) {
  return std::max(CountedSize(), std::min(size, Directory.LoadedStatus.Size));
}

// Copies Source (of status Status) to the file Name in Dest (a directory of that name
// takes the copy under NameInside), as CopyFile says, in blocks of Block bytes.
// GoOn, when given, is asked just before the complete copy replaces the old one:
// false leaves the old one, and the copy is removed. Cleaned is a directory from
// which what dead saves left was removed already.
bool CopyInto(Files::Handle source, const FileStatus& status, Files::Handle dest, std::string name,
              const std::string& nameInside, std::size_t block, const std::function<bool()>& goOn = {},
              Files::Handle cleaned = Files::NoHandle) {
  tui::LastKey = 0;
  Files& files = FileServices();
  // A directory of that name takes the copy. A symbolic link of that name is
  // replaced, never written through, whatever it leads to: in a shared directory
  // another user may have put it there.
  OpenFile inside;
  if (files.OpenDirectoryIn(dest, name, inside.Handle()) == DosOk) {
    dest = inside.Handle();
    name = files.NameIn(dest, nameInside);
  }

  // The copy grows as a new file and replaces the old one only once it is
  // complete, so a stopped or failed copy leaves an older backup as it was. A
  // directory that takes no new file gets the copy written over the older backup in
  // place, but only over a file of one name that is this user's or the directory
  // file's owner's: another user may have linked that name to a file of this user's.
  TemporaryFile out(dest, name, dest == cleaned);
  bool failed = false;
  if (out.CreateBeside() == DosOk) {
    // The copy is the directory file's: its owner and group where they may be
    // given, and its permission bits in any case.
    static_cast<void>(out.KeepOwnerOf(status));
  } else if (out.CreateInPlace() != DosOk) {
    failed = true;
  } else if (!out.Created() && (out.Found().Links > 1 || (out.Found().Owner != files.UserId() &&
                                                          out.Found().Owner != Directory.LoadedStatus.Owner))) {
    failed = true;
  }
  bool copied = false;
  if (!failed) {
    // No key is looked at before the first block is written.
    const auto noEsc = [] { return !(tui::KeyWaiting() && tui::ReadKeyByte() == 27); };
    failed = out.CopyFrom(source, 0, status.Size, block, noEsc, copied) != DosOk;
  }
  bool complete = !failed && copied;
  if (complete && out.Complete(out.Size()) != DosOk) failed = true;
  if (complete && !failed && goOn && !goOn()) complete = false;
  if (complete && !failed && out.Commit() != DosOk) failed = true;
  if (!complete || failed) {
    if (out.Discard() != DosOk) failed = true;
  }
  return !failed && !out.CameUpShort();
}

// One save of the entries in table order, in the directory the file was loaded from.
class Save {
 public:
  explicit Save(Reporting reporting)
      : reporting_(reporting), dir_(Directory.LoadedDir), name_(Directory.LoadedName), order_(TableOrder()) {}

  bool Run();

 private:
  // How an attempt ended, or goes on. Again: the file changed while it was saved and
  // the user says to save anyway: the save starts over on the file as it is now.
  enum class Outcome { Saved, CannotStand, Declined, Again, GoOn };

  Outcome Attempt();
  void LookAtTheFile();
  bool ChangedSinceLoaded();
  bool MakeBackup();
  bool StillAsSeen();
  Outcome LastLook();
  Outcome ReplaceSafely();
  Outcome RewriteInPlace();

  Reporting reporting_;
  Files::Handle dir_;
  std::string name_;
  std::vector<const DialEntry*> order_;
  std::vector<std::uint8_t> counted_;
  // The file as the save found it: open for reading (the backup's and the tail's
  // source) when it could be opened, and its status then, which a commit needs
  // unchanged unless the user says to save anyway.
  OpenFile source_;
  bool exists_ = false;
  FileStatus seen_;
  bool agreed_ = false;     // the user said to save over another program's change
  bool startedOver_ = false;
  Outcome lastLook_ = Outcome::GoOn;  // the last look before the backup's commit
};

void Save::LookAtTheFile() {
  Files& files = FileServices();
  source_.CloseAfterReading();
  if (files.OpenIn(dir_, name_, Access::ReadOnly, source_.Handle(), seen_) == DosOk) {
    exists_ = true;
    return;
  }
  source_.CloseAfterReading();
  // Not an ordinary file that can be read: missing (the save creates it), or a link
  // or something else put there, which the checks below see.
  exists_ = files.StatusIn(dir_, name_, seen_) != DosFileNotFound;
}

// Whether the file on disk is no longer the one loaded: another file under its name,
// another size or time, or, where those match but something was written to it (its
// status-change time moved, which no program can set back), other bytes in its
// counted part (the bytes after it are copied from the file as it is). A file that
// cannot be read shows no change but of its name (the backup and the save then meet
// what is wrong with it).
bool Save::ChangedSinceLoaded() {
  const FileStatus& then = Directory.LoadedStatus;
  if (!exists_) return false;
  // An inode freed by a removal may be given at once to what takes the name: the
  // kind of file counts as much as its number.
  if (seen_.Linked || seen_.Kind != tui::EntryKind::OrdinaryFile || !tui::SameFile(seen_, then)) return true;
  if (!source_.IsOpen()) return false;
  if (seen_.Size != then.Size || seen_.ModifiedNs != then.ModifiedNs) return true;
  if (seen_.ChangedNs == then.ChangedNs) return false;
  return BeginsOtherwise(source_.Handle(), CountedBytes(Directory.LoadedOrder));
}

// Beside the file: TELIX.BAK, in the directory it was loaded from. A change found
// just before it replaces the older one (which then stays) is in lastLook_.
bool Save::MakeBackup() {
  const std::string backupName = tui::NameOf(DirectoryPath) + ".BAK";
  if (BackupIsTheFile(backupName) || !source_.IsOpen()) return false;
  const std::size_t block = reporting_ == Reporting::OnScreen ? CopyBlockSize : LargeBlockSize;
  lastLook_ = Outcome::GoOn;
  return CopyInto(source_.Handle(), seen_, dir_, FileServices().NameIn(dir_, backupName),
                  tui::NameExtOf(DirectoryPath), block, [this] { return (lastLook_ = LastLook()) == Outcome::GoOn; },
                  dir_);
}

// The look just before a commit: whether the file is still as the save found it.
// No program can set a file's status-change time back, so an unchanged one means
// nothing was written to it since. A look that fails shows no change, as at the
// start; a file gone, or come, is one.
bool Save::StillAsSeen() {
  FileStatus now;
  const DosError error = FileServices().StatusIn(dir_, name_, now);
  if (error != DosOk && error != DosFileNotFound) return true;
  if (!exists_ || error == DosFileNotFound) return !exists_ && error == DosFileNotFound;
  return now.Linked == seen_.Linked && now.Kind == seen_.Kind && tui::SameFile(now, seen_) &&
         now.Size == seen_.Size && now.ModifiedNs == seen_.ModifiedNs && now.ChangedNs == seen_.ChangedNs;
}

// The look just before a commit. A change written while the save ran (Telix noting a
// call during the backup copy) is answered as one found at the start; saved anyway,
// the save starts over once, so that the backup holds the file it replaces, and
// after that goes on.
Save::Outcome Save::LastLook() {
  if (StillAsSeen()) return Outcome::GoOn;
  if (!SaveAnyway(ChangedText(), reporting_)) return Outcome::Declined;
  agreed_ = true;
  if (startedOver_) return Outcome::GoOn;
  startedOver_ = true;
  return Outcome::Again;
}

// Writes the new contents beside the old file and makes them the file only once
// they are complete and on the disk; on any failure the old file stays as it was.
// CannotStand, with nothing changed, where a new file cannot stand for the old one:
// the directory takes no new file or refuses the rename (a sticky directory and
// another user's file), the owner or group cannot be given to it, the old file has
// other names (hard links) that a rename would part from it or cannot be read for
// its bytes after the entries, or the disk has no room for a second copy.
Save::Outcome Save::ReplaceSafely() {
  if (exists_ && (seen_.Links > 1 || !source_.IsOpen())) return Outcome::CannotStand;
  TemporaryFile file(dir_, name_, true);
  if (file.CreateBeside() != DosOk || file.KeepOwnerOf(exists_ ? seen_ : Directory.LoadedStatus) != DosOk)
    return Outcome::CannotStand;
  std::size_t moved = 0;
  bool copied = true;
  DosError error = file.Write(counted_.data(), counted_.size(), moved);
  if (error == DosOk && !file.CameUpShort() && exists_)
    error = file.CopyFrom(source_.Handle(), CountedSize(), TailEnd(seen_.Size), LargeBlockSize, {}, copied);
  // No room for a second copy: the file is rewritten in its own space.
  if (error == DosOk && file.CameUpShort()) return Outcome::CannotStand;
  if (error == DosOk) error = file.Complete(file.Size());
  if (error == DosOk) {
    if (const Outcome look = LastLook(); look != Outcome::GoOn) return look;
  }
  if (error == DosOk) error = file.Commit();
  if (error == DosOk) return Outcome::Saved;
  if (file.Refused()) return Outcome::CannotStand;
  // The save's own error is the one reported; a failed removal cannot change it.
  static_cast<void>(file.Discard());
  FailSave(error);
}

// Rewrites the file in place, over its counted part and then to its size (the
// bytes after the entries stay where they are): the way where a new file cannot
// take its place. Only the file loaded is written so, never another one put under
// its name. A write that fails puts the old bytes back, so the file is the old one
// unless that fails too.
Save::Outcome Save::RewriteInPlace() {
  if (const Outcome look = LastLook(); look != Outcome::GoOn) return look;
  TemporaryFile file(dir_, name_);
  DosError error = file.CreateInPlace();
  if (error != DosOk) FailSave(error);
  const FileStatus& found = file.Found();
  if (!file.Created() && !tui::SameFile(found, Directory.LoadedStatus)) {
    static_cast<void>(file.Discard());  // nothing was written
    FailSave(DosAccessDenied);
  }
  std::size_t moved = 0;
  error = file.Write(counted_.data(), counted_.size(), moved);
  const bool cameUpShort = error == DosOk && file.CameUpShort();
  if (cameUpShort) error = DosDiskWriteError;
  // The bytes after the entries stay: the size is the loaded one, as far as the
  // file still reaches.
  const std::uint64_t size = file.Created() ? CountedSize() : TailEnd(found.Size);
  if (error == DosOk) error = file.Complete(size);
  if (error == DosOk) error = file.Commit();
  if (error == DosOk) return Outcome::Saved;
  const bool restored = file.Discard() == DosOk;
  FailSave(error, restored ? Damage::None : Damage::Possible, cameUpShort);
}

Save::Outcome Save::Attempt() {
  // What saves that died left beside the file goes, once for the backup and the file.
  if (!startedOver_) static_cast<void>(FileServices().RemoveStaleTemporaries(dir_, ""));
  LookAtTheFile();
  // Telix writes the file too (the last-on date and the call count after a call).
  if (!agreed_ && ChangedSinceLoaded()) {
    if (!SaveAnyway(ChangedText(), reporting_)) return Outcome::Declined;
    agreed_ = true;
  }
  if (exists_) {
    const bool backedUp = MakeBackup();
    if (lastLook_ != Outcome::GoOn) return lastLook_;
    if (!backedUp && !SaveAnyway("Could not create backup file of " + ShownName(), reporting_))
      return Outcome::Declined;
  }
  // A file this user may not write is not replaced, though the directory allows it.
  if (exists_ && FileServices().MayWrite(dir_, name_) == DosAccessDenied) FailSave(DosAccessDenied);
  counted_ = CountedBytes(order_);
  const Outcome outcome = ReplaceSafely();
  return outcome == Outcome::CannotStand ? RewriteInPlace() : outcome;
}

bool Save::Run() {
  Outcome outcome = Attempt();
  while (outcome == Outcome::Again) outcome = Attempt();
  if (outcome == Outcome::Declined) return false;
  // What is on disk now is this program's own: a later save compares with it.
  if (FileServices().StatusIn(dir_, name_, Directory.LoadedStatus) != DosOk) Directory.LoadedStatus = {};
  Directory.LoadedOrder = std::move(order_);
  return true;
}

}  // namespace

bool SaveDirectory(Reporting reporting) { return Save(reporting).Run(); }

bool CopyFile(const std::string& source, const std::string& dest) {
  Files& files = FileServices();
  std::string sourceName;
  OpenFile sourceDir, in, destDir;
  FileStatus status;
  const tui::PinResult pinned = tui::PinFile(source, Access::ReadOnly, sourceDir.Handle(), sourceName, in, status);
  const std::string target = tui::WithoutTrailingSlashes(dest);
  if (pinned != tui::PinResult::Pinned || files.OpenDirectory(tui::DirOf(target), destDir.Handle()) != DosOk) {
    tui::LastKey = 0;
    return false;
  }
  return CopyInto(in.Handle(), status, destDir.Handle(), files.NameIn(destDir.Handle(), tui::NameExtOf(target)),
                  tui::NameExtOf(source), CopyBlockSize);
}

}  // namespace editor
