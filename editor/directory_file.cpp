#include "editor/directory_file.h"

#include <algorithm>
#include <array>
#include <new>
#include <vector>

#include "editor/batch_report.h"
#include "editor/finish.h"
#include "tui/globals.h"
#include "tui/host.h"
#include "tui/keyboard.h"
#include "tui/message_box.h"
#include "tui/open_file.h"
#include "tui/paths.h"
#include "tui/temporary_file.h"
#include "tui/text.h"

namespace editor {

EntryTable Directory;
DialHeader SavedHeader;
std::string DirectoryPath;

namespace {

using tui::DosAccessDenied;
using tui::DosDiskWriteError;
using tui::DosError;
using tui::DosHeapOverflow;
using tui::DosOk;
using tui::FileServices;
using tui::Files;
using tui::OpenFile;
using tui::TemporaryFile;

constexpr std::size_t CopyBlockSize = 2048;

std::string WithoutTrailingSlashes(std::string path) {
  while (!path.empty() && path.back() == '/') path.pop_back();
  return path;
}

// The file's name and extension as the messages show it, in code page 437.
std::string ShownName() { return tui::Cp437FromHostText(tui::NameExtOf(DirectoryPath), '?'); }

// A load failure: the message, then the end with exit code 1 whatever closes the box;
// the message stays behind on the shell's screen.
[[noreturn]] void FailLoad(const std::string& text, Reporting reporting) {
  FreeEntries();
  if (reporting == Reporting::OnStandardError) {
    ReportAboutFile(DirectoryPath, text);
    Finish(1);
  }
  const std::int16_t answer = tui::MessageBox(text, "QUIT");
  tui::SetClosingLine(tui::MessageLine(text));
  Finish(std::max<int>(1, answer));
}

std::string ReadErrorText() { return "Error reading " + ShownName() + " file."; }

// The backup would be the file itself (a file named X.BAK): copying it there would
// leave no copy of the old contents once the save replaces it.
bool BackupIsTheFile(const std::string& backupName) {
  return tui::UpperAscii(backupName) == tui::UpperAscii(tui::NameExtOf(DirectoryPath));
}

// Reads exactly Count bytes; a short read is a failure.
bool ReadExactly(OpenFile& file, void* buffer, std::size_t count) {
  std::size_t moved = 0;
  return FileServices().Read(file.Handle(), buffer, count, moved) == DosOk && moved == count;
}

// The error of writing Count bytes: the service's error, or 101 for a short write.
DosError WriteAll(Files::Handle file, const void* buffer, std::size_t count) {
  std::size_t moved = 0;
  const DosError error = FileServices().Write(file, buffer, count, moved);
  if (error != DosOk) return error;
  return moved == count ? DosOk : DosDiskWriteError;
}

// The header and Entries[1..Count] in table order, written in one block; the
// service's error, or 101 when fewer bytes were written than asked.
DosError WriteDirectory(Files::Handle file) {
  std::vector<std::uint8_t> contents(SavedHeader.Bytes.begin(), SavedHeader.Bytes.end());
  contents.reserve(HeaderSize + EntrySize * static_cast<std::size_t>(Directory.Count));
  for (int k = 1; k <= Directory.Count; ++k) {
    const auto& bytes = Directory.Entries[static_cast<std::size_t>(k)]->Bytes;
    contents.insert(contents.end(), bytes.begin(), bytes.end());
  }
  return WriteAll(file, contents.data(), contents.size());
}

std::string SaveReport(DosError error, const std::string& path) {
  std::string reason = "the operating system refused the file";
  if (error == DosDiskWriteError) reason = "fewer bytes were written than asked (disk full?)";
  if (error == DosAccessDenied) reason = "access denied";
  return "Runtime error " + std::to_string(error) + " writing " + path + ": " + reason + ".";
}

[[noreturn]] void FailSave(DosError error, const std::string& path) {
  tui::RunTimeError(error, SaveReport(error, path));
}

// Rewrites the file in place: the only way where its directory takes no new file.
void RewriteInPlace() {
  OpenFile file;
  DosError error = FileServices().Create(DirectoryPath, file.Handle());
  if (error == DosOk) error = WriteDirectory(file.Handle());
  const DosError closeError = file.Close();
  if (error == DosOk) error = closeError;
  if (error != DosOk) FailSave(error, DirectoryPath);
}

// Writes the new contents beside the old file and makes them the file only once
// they are complete and on the disk; on any failure the old file stays as it was.
void ReplaceSafely(TemporaryFile& file) {
  DosError error = WriteDirectory(file.Handle());
  if (error == DosOk) error = file.Commit(DirectoryPath);
  if (error != DosOk) {
    // The save's own error is the one reported; a failed removal cannot change it.
    static_cast<void>(file.Discard());
    FailSave(error, DirectoryPath);
  }
}

void WriteDirectoryFile(bool replacing) {
  if (replacing) {
    TemporaryFile file(DirectoryPath);
    if (file.CreateBeside() == DosOk) {
      ReplaceSafely(file);
      return;
    }
  }
  RewriteInPlace();
}

}  // namespace

void LoadDirectory(Reporting reporting) {
  FreeEntries();
  const std::string name = ShownName();
  if (!tui::FileExists(DirectoryPath)) {
    FailLoad("The file " + name + " does not exist!;" + "You must be in the directory " +
             "which contains the Telix phone file you;" + "wish to edit.", reporting);
  }
  OpenFile file;
  DialHeader header;
  if (FileServices().Open(DirectoryPath, file.Handle()) != DosOk ||
      !ReadExactly(file, header.Bytes.data(), HeaderSize)) {
    file.CloseAfterReading();
    FailLoad(ReadErrorText(), reporting);
  }
  const std::int16_t count = header.EntryCount();
  if (count < 1) {
    file.CloseAfterReading();
    FailLoad("There are no entries in " + name + " to process!", reporting);
  }
  if (count > MaxEntries) {
    file.CloseAfterReading();
    FailLoad("There are too many entries for DIALSHFT to process!;"
             "Alert me (Pellworth) about getting out a new version!", reporting);
  }
  SavedHeader = header;
  // The records come in blocks through one buffer on the stack, so the load
  // touches little memory beyond the records themselves (each page touched for the
  // first time costs the start more than a read does); a file that ends before the
  // entries its header counts is a read error.
  constexpr int BlockEntries = 190;  // 16 kB
  std::array<std::uint8_t, EntrySize * BlockEntries> block;
  for (int first = 1; first <= count; first += BlockEntries) {
    const int entries = std::min(BlockEntries, count - first + 1);
    if (!ReadExactly(file, block.data(), EntrySize * static_cast<std::size_t>(entries))) {
      file.CloseAfterReading();
      FailLoad(ReadErrorText(), reporting);
    }
    for (int k = 0; k < entries; ++k) {
      std::unique_ptr<DialEntry> record(new (std::nothrow) DialEntry);
      if (!record) {
        FreeEntries();
        tui::RunTimeError(DosHeapOverflow, "Runtime error 203: not enough memory for the directory entries.");
      }
      std::copy_n(block.begin() + static_cast<std::ptrdiff_t>(EntrySize) * k, EntrySize, record->Bytes.begin());
      Directory.Entries[static_cast<std::size_t>(first + k)] = std::move(record);
      Directory.Count = static_cast<std::int16_t>(first + k);
    }
  }
  file.CloseAfterReading();
}

bool SaveDirectory(Reporting reporting) {
  const std::string dirPart = tui::DirOf(DirectoryPath);
  const bool exists = tui::FileExists(DirectoryPath);
  if (exists) {
    // Beside the file: D/TELIX.BAK, and /TELIX.BAK for a file in the root.
    const std::string backupName = tui::NameOf(DirectoryPath) + ".BAK";
    const std::string backup =
        dirPart.empty() ? backupName : WithoutTrailingSlashes(dirPart) + "/" + backupName;
    if (BackupIsTheFile(backupName) || !CopyFile(DirectoryPath, backup)) {
      const std::string text = "Could not create backup file of " + ShownName();
      // A run without a screen has nobody to ask: it saves nothing, and says so.
      if (reporting == Reporting::OnStandardError) {
        ReportAboutFile(DirectoryPath, text + ". Nothing was saved.");
        return false;
      }
      if (tui::MessageBox(text, "~Save anyway;~Quit but don't save") != 1) return false;
    }
  }
  WriteDirectoryFile(exists);
  return true;
}

bool CopyFile(const std::string& source, const std::string& dest) {
  tui::LastKey = 0;
  std::string target = WithoutTrailingSlashes(dest);
  if (tui::DirExists(target)) target.append("/").append(tui::NameExtOf(source));

  Files& files = FileServices();
  // The copy grows under a new name and replaces Target only once it is complete,
  // so a stopped or failed copy leaves an older backup as it was. A directory that
  // takes no new file gets the copy written in place.
  TemporaryFile out(target);
  bool failed = out.CreateBeside() != DosOk && out.CreateInPlace() != DosOk;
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
      if (files.Write(out.Handle(), block.data(), n, m) != DosOk) {
        failed = true;
        break;
      }
      if (n == 0 || m != n) break;
      if (tui::KeyWaiting() && tui::ReadKeyByte() == 27) break;
    }
  }
  if (in.Close() != DosOk) failed = true;
  const bool complete = !failed && tui::LastKey != 27 && m == n;
  // A complete copy takes the source's permission bits; any other is removed.
  if ((complete ? out.Commit(source) : out.Discard()) != DosOk) failed = true;
  return !failed && m == n;
}

void FreeEntries() {
  for (auto& entry : Directory.Entries) entry.reset();
  Directory.Count = 0;
}

}  // namespace editor
