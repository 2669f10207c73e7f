#include "editor/directory_save.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "editor/batch_report.h"
#include "tui/globals.h"
#include "tui/host.h"
#include "tui/keyboard.h"
#include "tui/message_box.h"
#include "tui/open_file.h"
#include "tui/paths.h"
#include "tui/temporary_file.h"
#include "tui/text.h"

namespace editor {

namespace {

using tui::DosAccessDenied;
using tui::DosDiskReadError;
using tui::DosDiskWriteError;
using tui::DosError;
using tui::DosOk;
using tui::FileServices;
using tui::Files;
using tui::FileStatus;
using tui::OpenFile;
using tui::TemporaryFile;
using AtLink = tui::TemporaryFile::AtLink;

constexpr std::size_t CopyBlockSize = 2048;
// The answers of both questions a save may ask before it writes: S goes on, Q and
// Esc leave the file as it is.
constexpr char SaveAnywayChoices[] = "~Save anyway;~Quit but don't save";

std::string WithoutTrailingSlashes(std::string path) {
  while (!path.empty() && path.back() == '/') path.pop_back();
  return path;
}

// The backup would be the file itself (a file named X.BAK): copying it there would
// leave no copy of the old contents once the save replaces it.
bool BackupIsTheFile(const std::string& backupName) {
  return tui::UpperAscii(backupName) == tui::UpperAscii(tui::NameExtOf(DirectoryPath));
}

// The file's bytes as the program knows them: the header, Order's records and the
// bytes after them.
std::vector<std::uint8_t> ContentsOf(const std::vector<const DialEntry*>& order) {
  // Sized once and filled in place: each piece goes to its own offset.
  std::vector<std::uint8_t> contents(HeaderSize + EntrySize * order.size() + Directory.Trailing.size());
  auto at = std::copy(SavedHeader.Bytes.begin(), SavedHeader.Bytes.end(), contents.begin());
  for (const DialEntry* entry : order) at = std::copy(entry->Bytes.begin(), entry->Bytes.end(), at);
  std::copy(Directory.Trailing.begin(), Directory.Trailing.end(), at);
  return contents;
}

// Whether the file on disk is no longer the one loaded: another size or time, or,
// where those match, other bytes. A file that cannot be looked at shows no change
// (the backup and the save then meet what is wrong with it).
bool ChangedSinceLoaded() {
  FileStatus now;
  if (FileServices().Status(DirectoryPath, now) != DosOk) return false;
  const FileStatus& then = Directory.LoadedStatus;
  if (now.Size != then.Size || now.ModifiedNs != then.ModifiedNs) return true;
  OpenFile file;
  std::vector<std::uint8_t> bytes;
  const bool read = FileServices().Open(DirectoryPath, file.Handle()) == DosOk &&
                    tui::ReadToEnd(file.Handle(), bytes, now.Size) == DosOk;
  file.CloseAfterReading();
  return read && bytes != ContentsOf(Directory.LoadedOrder);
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

// The error of writing all of Contents: the service's error, or 101 for a short write.
DosError WriteAll(TemporaryFile& file, const std::vector<std::uint8_t>& contents) {
  std::size_t moved = 0;
  const DosError error = file.Write(contents.data(), contents.size(), moved);
  if (error != DosOk) return error;
  return moved == contents.size() ? DosOk : DosDiskWriteError;
}

std::string SaveReport(DosError error, const std::string& path, bool damaged) {
  std::string reason = "the operating system refused the file";
  if (error == DosDiskWriteError) reason = "fewer bytes were written than asked (disk full?)";
  if (error == DosDiskReadError) reason = "the file could not be read";
  if (error == DosAccessDenied) reason = "access denied";
  return "Runtime error " + std::to_string(error) + " writing " + tui::PrintableHostText(path) + ": " + reason + "." +
         (damaged ? " The file may be damaged." : "");
}

[[noreturn]] void FailSave(DosError error, const std::string& path, bool damaged) {
  tui::RunTimeError(error, SaveReport(error, path, damaged));
}

// Rewrites the file in place, over its old bytes and then to its new size: the way
// where a new file cannot take its place. A write that fails puts the old bytes
// back, so the file is the old one unless that fails too.
void RewriteInPlace(const std::vector<std::uint8_t>& contents) {
  TemporaryFile file(DirectoryPath, AtLink::Follow);
  DosError error = file.CreateInPlace();
  if (error == DosOk) error = WriteAll(file, contents);
  if (error == DosOk) error = file.Commit();
  if (error == DosOk) return;
  const bool restored = file.Discard() == DosOk;
  FailSave(error, DirectoryPath, !restored);
}

// Writes the new contents beside the old file and makes them the file only once
// they are complete and on the disk; on any failure the old file stays as it was.
// False, with nothing changed, where a new file cannot stand for the old one: the
// directory takes no new file or refuses the rename (a sticky directory and
// another user's file), the owner or group cannot be given to it, or the old file
// has other names (hard links) that a rename would part from it.
bool ReplacedSafely(const std::vector<std::uint8_t>& contents) {
  FileStatus status;
  if (FileServices().Status(DirectoryPath, status) != DosOk || status.Links > 1) return false;
  TemporaryFile file(DirectoryPath, AtLink::Follow);
  if (file.CreateBeside() != DosOk || file.KeepOwnerOf(DirectoryPath) != DosOk) return false;
  DosError error = WriteAll(file, contents);
  if (error == DosOk) error = file.Commit();
  if (error == DosOk) return true;
  if (file.Refused()) return false;
  // The save's own error is the one reported; a failed removal cannot change it.
  static_cast<void>(file.Discard());
  FailSave(error, DirectoryPath, false);
}

// The header, the entries in table order and the bytes the file held after its
// counted entries, unchanged.
void WriteDirectoryFile(bool replacing) {
  std::vector<const DialEntry*> order = TableOrder();
  const std::vector<std::uint8_t> contents = ContentsOf(order);
  if (!replacing || !ReplacedSafely(contents)) RewriteInPlace(contents);
  // What is on disk now is this program's own: a later save compares with it.
  if (FileServices().Status(DirectoryPath, Directory.LoadedStatus) != DosOk) Directory.LoadedStatus = {};
  Directory.LoadedOrder = std::move(order);
}

}  // namespace

bool SaveDirectory(Reporting reporting) {
  const std::string dirPart = tui::DirOf(DirectoryPath);
  const bool exists = tui::FileExists(DirectoryPath);
  if (exists) {
    // Telix writes the file too (the last-on date and the call count after a call).
    if (ChangedSinceLoaded() &&
        !SaveAnyway(ShownName() + " has been changed by another program;since it was loaded.", reporting))
      return false;
    // Beside the file: D/TELIX.BAK, and /TELIX.BAK for a file in the root.
    const std::string backupName = tui::NameOf(DirectoryPath) + ".BAK";
    const std::string backup =
        dirPart.empty() ? backupName : WithoutTrailingSlashes(dirPart) + "/" + backupName;
    if ((BackupIsTheFile(backupName) || !CopyFile(DirectoryPath, backup)) &&
        !SaveAnyway("Could not create backup file of " + ShownName(), reporting))
      return false;
  }
  WriteDirectoryFile(exists);
  return true;
}

bool CopyFile(const std::string& source, const std::string& dest) {
  tui::LastKey = 0;
  std::string target = WithoutTrailingSlashes(dest);
  Files& files = FileServices();
  // A directory of that name takes the copy. A symbolic link of that name is
  // replaced, never written through, whatever it leads to: in a shared directory
  // another user may have put it there.
  FileStatus status;
  const bool link = files.Status(target, status) == DosOk && status.Linked;
  if (!link && tui::DirExists(target)) target.append("/").append(tui::NameExtOf(source));

  // The copy grows as a new file and replaces Target only once it is complete, so
  // a stopped or failed copy leaves an older backup as it was. A directory that
  // takes no new file gets the copy written over the older backup in place.
  TemporaryFile out(target, AtLink::Replace);
  bool failed = false;
  if (out.CreateBeside() == DosOk) {
    // The copy is the directory file's: its owner and group where they may be
    // given, and its permission bits in any case.
    static_cast<void>(out.KeepOwnerOf(source));
  } else {
    failed = out.CreateInPlace() != DosOk;
  }
  OpenFile in;
  if (files.Open(source, in.Handle()) != DosOk) failed = true;

  std::size_t n = 0, m = 0;
  if (!failed) {
    std::vector<std::uint8_t> block(CopyBlockSize);
    for (;;) {
      if (files.Read(in.Handle(), block.data(), block.size(), n) != DosOk) {
        failed = true;
        break;
      }
      if (out.Write(block.data(), n, m) != DosOk) {
        failed = true;
        break;
      }
      if (n == 0 || m != n) break;
      if (tui::KeyWaiting() && tui::ReadKeyByte() == 27) break;
    }
  }
  if (in.Close() != DosOk) failed = true;
  const bool complete = !failed && tui::LastKey != 27 && m == n;
  if ((complete ? out.Commit() : out.Discard()) != DosOk) failed = true;
  return !failed && m == n;
}

}  // namespace editor
