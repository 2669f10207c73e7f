#include "editor/directory_file.h"

#include <algorithm>
#include <array>
#include <new>
#include <utility>
#include <vector>

#include "editor/batch_report.h"
#include "editor/entry_list.h"
#include "editor/finish.h"
#include "tui/host.h"
#include "tui/message_box.h"
#include "tui/open_file.h"
#include "tui/paths.h"
#include "tui/pinned_file.h"
#include "tui/text.h"

namespace editor {

EntryTable Directory;
DialHeader SavedHeader;
std::string DirectoryPath;

namespace {

using tui::DosHeapOverflow;
using tui::DosOk;
using tui::FileServices;
using tui::FileStatus;
using tui::OpenFile;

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

// Reads exactly Count bytes; a short read is a failure.
bool ReadExactly(OpenFile& file, void* buffer, std::size_t count) {
  std::size_t moved = 0;
  return FileServices().Read(file.Handle(), buffer, count, moved) == DosOk && moved == count;
}

}  // namespace

// The file's name and extension as the messages show it, in code page 437 as the
// path line shows a path: a control character as "?", so none reaches the terminal.
std::string ShownName() { return PathForDisplay(tui::NameExtOf(DirectoryPath)); }

// Entries[1..Count] in table order.
std::vector<const DialEntry*> TableOrder() {
  std::vector<const DialEntry*> order;
  order.reserve(static_cast<std::size_t>(Directory.Count));
  for (int k = 1; k <= Directory.Count; ++k) order.push_back(Directory.Entries[static_cast<std::size_t>(k)].get());
  return order;
}

std::uint64_t CountedSize() { return HeaderSize + EntrySize * static_cast<std::uint64_t>(Directory.Count); }

void LoadDirectory(Reporting reporting, tui::Access access) {
  FreeEntries();
  const std::string name = ShownName();
  // The file's directory is opened once and held, and the file opened in it: one
  // look at each. The status is the open file's, from before it is read: a change
  // made while it is read shows at the save.
  FileStatus status;
  OpenFile file;
  const tui::PinResult pinned =
      tui::PinFile(DirectoryPath, access, Directory.LoadedDir, Directory.LoadedName, file, status);
  if (pinned == tui::PinResult::Missing) {
    FailLoad("The file " + name + " does not exist!;" + "You must be in the directory " +
             "which contains the Telix phone file you;" + "wish to edit.", reporting);
  }
  DialHeader header;
  if (pinned != tui::PinResult::Pinned || !ReadExactly(file, header.Bytes.data(), HeaderSize)) {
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
  // The bytes after the counted entries are not read: they stay where they are.
  file.CloseAfterReading();
  Directory.LoadedOrder = TableOrder();
  Directory.LoadedStatus = status;
}

void FreeEntries() {
  for (auto& entry : Directory.Entries) entry.reset();
  Directory.Count = 0;
  Directory.LoadedOrder.clear();
  Directory.LoadedStatus = {};
  if (Directory.LoadedDir != tui::Files::NoHandle) {
    // Only read from: nothing can be lost by its close.
    static_cast<void>(FileServices().Close(Directory.LoadedDir));
    Directory.LoadedDir = tui::Files::NoHandle;
  }
  Directory.LoadedName.clear();
}

}  // namespace editor
