// Every file operation of a load, a backup and a save fails in turn, in the manner of
// SQLite's I/O-error tests: a clean run counts the calls of each operation; then for
// every N up to that count the Nth call fails with each error the operation can
// return, either that call alone or it and every later one. After each case
// TELIX.FON is byte for byte the old file or the complete new one, TELIX.BAK the
// older backup or a complete copy, nothing else is left in the directory (a file
// whose removal failed goes with the next save), and the
// program ended with a load message and exit code 1, after the save with exit code 0,
// or with the failed call's error number and a report that names it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>

#include "editor/directory_file.h"
#include "editor/directory_save.h"
#include "support/faulty_files.h"
#include "support/file_bytes.h"
#include "support/kit_fixture.h"
#include "support/temp_dir.h"
#include "support/watching_host.h"

namespace {

namespace fs = std::filesystem;
using namespace tui::platform;
using editor::Directory;
using editor::EntrySize;
using editor::HeaderSize;
using testing_support::FaultSite;
using testing_support::FaultyFiles;
using testing_support::Names;
using testing_support::ShortWrite;
using testing_support::ReadFile;
using testing_support::WriteFile;

constexpr int Entries = 60;  // three blocks of the copy and a bit
const std::string OlderBackup = "an older backup";

std::string OldFile() {
  std::string bytes(HeaderSize, '\0');
  for (std::size_t i = 0; i < HeaderSize; ++i) bytes[i] = static_cast<char>(i * 5 + 3);
  bytes[6] = static_cast<char>(Entries);
  bytes[7] = 0;
  for (int k = 1; k <= Entries; ++k)
    for (std::size_t i = 0; i < EntrySize; ++i) bytes.push_back(static_cast<char>(k * 11 + i * 7));
  return bytes + "bytes after the entries";
}

// The old file with its first and last entries exchanged, as the save writes it.
std::string NewFile(const std::string& old) {
  std::string bytes = old;
  const auto record = [](int k) { return HeaderSize + EntrySize * static_cast<std::size_t>(k - 1); };
  std::swap_ranges(bytes.begin() + static_cast<std::ptrdiff_t>(record(1)),
                   bytes.begin() + static_cast<std::ptrdiff_t>(record(2)),
                   bytes.begin() + static_cast<std::ptrdiff_t>(record(Entries)));
  return bytes;
}

struct Outcome {
  bool Loaded = false;
  int Code = 0;
  std::string Report;
  std::vector<std::string> Asked;  // the screens on which an answer was read
};

class SaveFaultTable : public testing_support::KitFixture<testing_support::WatchingHost> {
 protected:
  void SetUp() override {
    KitFixture::SetUp();
    tui::SoundOn = false;
    host.OnKeyRead = [this] {
      if (asking_) outcome_.Asked.push_back(host.ScreenText());
    };
  }
  void TearDown() override { editor::FreeEntries(); }

  // One load and save of the old file with these faults; Calls gets the calls made.
  Outcome Run(const testing_support::TempDir& dir, std::vector<FaultyFiles::Fault> faults,
              std::vector<FaultSite>* calls = nullptr) {
    outcome_ = {};
    editor::DirectoryPath = dir.File("TELIX.FON");
    WriteFile(dir.File("TELIX.FON"), Old);
    WriteFile(dir.File("TELIX.BAK"), OlderBackup);
    auto owned = std::make_unique<FaultyFiles>(std::move(faults));
    FaultyFiles& files = *owned;
    host.SetFileServices(std::move(owned));
    try {
      host.PushChar('\r');  // closes a load message
      asking_ = true;
      editor::LoadDirectory();
      outcome_.Loaded = true;
      Drain();
      std::swap(Directory.Entries[1], Directory.Entries[Entries]);
      host.PushChars("SSSSSSSS");  // Save anyway, whatever is asked
      asking_ = true;
      editor::SaveDirectory();
    } catch (const ProgramExit& exit) {
      outcome_.Code = exit.Code;
      outcome_.Report = exit.Report;
    }
    Drain();
    if (calls) *calls = files.Calls;
    host.SetFileServices(nullptr);
    editor::FreeEntries();
    return outcome_;
  }

  const std::string Old = OldFile();
  const std::string New = NewFile(Old);

 private:
  // Takes the answers nothing asked for out of the script.
  void Drain() {
    asking_ = false;
    while (!host.ScriptEmpty()) host.ReadKey();
  }

  Outcome outcome_;
  bool asking_ = false;
};

bool Shows(const std::string& screen, const char* text) { return screen.find(text) != std::string::npos; }

TEST_F(SaveFaultTable, EveryFailedCallLeavesOldOrNewFilesAndThePartsCodes) {
  struct Setting {
    std::string Label;
    std::vector<FaultyFiles::Fault> Faults;
    bool BackupInPlace;
  } settings[] = {
      {"beside", {}, false},
      // The directory takes no new file: both files are written in place.
      {"in place", {{FileOp::CreateTemporaryBeside, "", DosAccessDenied}}, true},
      // The directory refuses the new file the name TELIX.FON (sticky, another
      // user's file): the backup is made beside it, the file rewritten in place.
      {"rename refused", {{FileOp::Rename, "TELIX.FON", DosAccessDenied}}, false},
  };
  int cases = 0;
  std::set<std::string> failed;  // the calls failed, for the summary
  for (const Setting& setting : settings) {
    std::map<FaultSite, int> calls;
    {
      testing_support::TempDir dir;
      std::vector<FaultSite> made;
      const Outcome clean = Run(dir, setting.Faults, &made);
      ASSERT_EQ(clean.Code, 0) << setting.Label << ": " << clean.Report;
      ASSERT_TRUE(ReadFile(dir.File("TELIX.FON")) == New);
      for (const FaultSite site : made) ++calls[site];
      calls[ShortWrite] = calls[FileOp::Write];
      if (!setting.Faults.empty()) calls.erase(FileOp::CreateTemporaryBeside);
    }
    for (const auto& [op, count] : calls) {
      const auto* errors = testing_support::ErrorsOf(op);
      if (!errors) continue;
      failed.insert(NameOf(op));
      for (int n = 1; n <= count; ++n) {
        for (const DosError error : *errors) {
          for (const bool once : {true, false}) {
            SCOPED_TRACE(testing::Message() << setting.Label << ": " << NameOf(op) << " call " << n << " fails with "
                                            << error << (once ? " once" : " from then on"));
            ++cases;
            testing_support::TempDir dir;
            std::vector<FaultyFiles::Fault> faults = setting.Faults;
            faults.insert(faults.begin(), FaultyFiles::Fault{op, "", error, n - 1, once});
            const Outcome outcome = Run(dir, faults);

            const std::vector<std::string> onlyTheFiles{"TELIX.BAK", "TELIX.FON"};
            if (op == FileOp::DeleteIn && Names(dir.Path()) != onlyTheFiles) {
              // A temporary file whose removal failed: the next save removes it.
              EXPECT_EQ(Run(dir, {}).Code, 0);
              EXPECT_EQ(Names(dir.Path()), onlyTheFiles) << "the next save left a temporary file";
              continue;
            }
            EXPECT_EQ(Names(dir.Path()), onlyTheFiles) << "a temporary file is left";
            const std::string file = ReadFile(dir.File("TELIX.FON"));
            const std::string backup = ReadFile(dir.File("TELIX.BAK"));
            // Written in place, a backup can be cut only when putting the older one
            // back fails too, every write from then on failing.
            EXPECT_TRUE(backup == OlderBackup || backup == Old || (setting.BackupInPlace && !once))
                << "a broken backup";

            if (!outcome.Loaded) {
              EXPECT_EQ(outcome.Code, 1);
              ASSERT_EQ(outcome.Asked.size(), 1u);
              EXPECT_TRUE(Shows(outcome.Asked[0], "Error reading TELIX.FON file.") ||
                          Shows(outcome.Asked[0], "The file TELIX.FON does not exist!"))
                  << outcome.Asked[0];
              EXPECT_TRUE(file == Old);
              EXPECT_EQ(backup, OlderBackup);
              continue;
            }
            // A look at the file that says it is gone (only a failed look can, here)
            // is a change; any other failure can only spoil the backup.
            for (const std::string& screen : outcome.Asked) {
              EXPECT_TRUE(Shows(screen, "Could not create backup file of TELIX.FON") ||
                          (op == FileOp::StatusIn && Shows(screen, "TELIX.FON has been changed by another program")))
                  << screen;
            }
            if (outcome.Code == 0) {
              EXPECT_TRUE(file == New) << "saved, yet not the new file";
              continue;
            }
            const int expected = op == ShortWrite ? DosDiskWriteError : error;
            EXPECT_EQ(outcome.Code, expected) << outcome.Report;
            EXPECT_EQ(outcome.Report.rfind("Runtime error " + std::to_string(expected) + " writing " +
                                               editor::DirectoryPath + ": ",
                                           0),
                      0u)
                << outcome.Report;
            const bool damaged = Shows(outcome.Report, "may be damaged");
            // Only a rewrite in place whose undoing failed too may leave a mixture,
            // and only after a failure of the directory's sync the new file stands.
            EXPECT_TRUE(file == Old || (file == New && op == FileOp::SyncDirectory) || damaged)
                << "neither the old file nor the new one";
            if (damaged) {
              EXPECT_FALSE(once) << "a single failure is always undone";
            }
          }
        }
      }
    }
  }
  std::string ops;
  for (const std::string& op : failed) ops += " " + op;
  std::printf("[ cases ] %d failed calls of:%s\n", cases, ops.c_str());
}

}  // namespace
