// A directory of random entries (and bytes after them), loaded, put in a random
// order and saved while one file operation fails, once or from then on, with one of
// its errors; the directory may take no new file, and an older backup may stand
// beside it. Whatever fails, TELIX.FON is the old file or the complete new one (a
// rewrite in place whose undoing failed too says the file may be damaged), TELIX.BAK
// the older backup or a complete copy, nothing else is left but after a failed
// removal, and the program ends as the save's rules say: 0 with the new file, 1
// after a load message, or the failed call's error number.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "editor/directory_file.h"
#include "editor/directory_save.h"
#include "fuzz/headless_kit.h"
#include "support/faulty_files.h"
#include "tui/globals.h"
#include "tui/platform/testing/memory_files.h"

namespace {

using namespace tui::platform;
using testing_support::FailingCall;
using testing_support::FaultyFiles;
using testing_support::FailingCalls;

const std::string Dir = "/telix/";
const std::string OlderBackup = "an older backup";

// The fuzzer's bytes, read from the front; zeros once they run out.
class Bytes {
 public:
  Bytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  std::uint8_t Next() { return at_ < size_ ? data_[at_++] : 0; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 6 || size > 4096) return 0;
  auto& host = HeadlessKit();
  tui::SoundOn = false;
  Bytes in(data, size);
  const int count = 1 + in.Next() % 40;
  const std::size_t tail = in.Next() % 64;
  const FailingCall& operation = FailingCalls[in.Next() % FailingCalls.size()];
  const int skip = in.Next() % 48;
  const std::uint8_t flags = in.Next();
  const DosError error = operation.Errors[flags % operation.Errors.size()];
  const bool once = flags & 0x10;
  const bool olderBackup = flags & 0x20;
  const bool inPlace = flags & 0x40;

  std::string old(editor::HeaderSize, '\0');
  for (auto& c : old) c = static_cast<char>(in.Next());
  old[6] = static_cast<char>(count);
  old[7] = 0;
  for (std::size_t i = 0; i < editor::EntrySize * static_cast<std::size_t>(count) + tail; ++i)
    old.push_back(static_cast<char>(in.Next()));

  auto memory = std::make_unique<MemoryFiles>();
  MemoryFiles& files = *memory;
  files.AddDirectory(Dir);
  files.Put(Dir + "TELIX.FON", old);
  if (olderBackup) files.Put(Dir + "TELIX.BAK", OlderBackup);
  std::vector<FaultyFiles::Fault> faults{{operation.Site, "", error, skip, once}};
  if (inPlace) faults.push_back({FileOp::CreateTemporaryBeside, "", DosAccessDenied});
  host.SetFileServices(std::make_unique<FaultyFiles>(std::move(faults), std::move(memory)));
  editor::DirectoryPath = Dir + "TELIX.FON";

  bool loaded = false;
  int code = 0;
  std::string report;
  std::string expected;
  try {
    host.PushChar('\r');  // closes a load message
    editor::LoadDirectory();
    loaded = true;
    while (!host.ScriptEmpty()) host.ReadKey();
    // A random order: each remaining byte pair exchanges two entries.
    for (int i = 0; i < 16; ++i) {
      const std::size_t a = 1 + in.Next() % static_cast<std::size_t>(count);
      const std::size_t b = 1 + in.Next() % static_cast<std::size_t>(count);
      std::swap(editor::Directory.Entries[a], editor::Directory.Entries[b]);
    }
    expected = old.substr(0, editor::HeaderSize);
    for (int k = 1; k <= count; ++k) {
      const auto& bytes = editor::Directory.Entries[static_cast<std::size_t>(k)]->Bytes;
      expected.append(bytes.begin(), bytes.end());
    }
    expected += old.substr(expected.size());
    host.PushChars("SSSSSSSS");  // Save anyway, whatever is asked
    editor::SaveDirectory();
  } catch (const ProgramExit& exit) {
    code = exit.Code;
    report = exit.Report;
  }
  while (!host.ScriptEmpty()) host.ReadKey();
  editor::FreeEntries();

  const auto file = files.Get(Dir + "TELIX.FON");
  const auto backup = files.Get(Dir + "TELIX.BAK");
  const std::vector<std::string> names = files.Names(Dir);
  host.SetFileServices(nullptr);

  const testing_support::FaultSite op = operation.Site;
  const bool damaged = report.find("may be damaged") != std::string::npos;
  Check(file.has_value());
  if (!loaded) {
    Check(code == 1 && *file == old);
    return 0;
  }
  if (code == 0) {
    Check(*file == expected);
  } else {
    Check(code == (op == testing_support::ShortWrite ? DosDiskWriteError : error));
    Check(*file == old || (*file == expected && op == FileOp::SyncDirectory) || (damaged && !once));
  }
  // A backup written in place can be cut only when putting the older one back fails too.
  const bool backupKept = olderBackup ? backup == OlderBackup : !backup.has_value();
  Check(backupKept || backup == old || (inPlace && !once));
  std::size_t others = 0;
  for (const std::string& name : names) others += name != "TELIX.FON" && name != "TELIX.BAK";
  Check(others == 0 || op == FileOp::DeleteIn);
  return 0;
}
