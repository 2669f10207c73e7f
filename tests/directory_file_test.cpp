#include "editor/directory_file.h"
#include "editor/directory_save.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>

#include "support/child_process.h"
#include "support/faulty_files.h"
#include "support/file_bytes.h"
#include "support/kit_fixture.h"
#include "support/temp_dir.h"
#include "support/watching_host.h"
#include "tui/globals.h"
#include "tui/paths.h"
#include "tui/platform/files/host_files.h"
#include "tui/platform/testing/headless.h"

namespace {

namespace fs = std::filesystem;
using namespace tui::platform;
using editor::Directory;
using editor::DirectoryPath;
using editor::EntrySize;
using editor::HeaderSize;
using testing_support::FaultyFiles;
using testing_support::Names;
using testing_support::ShortWrite;
using testing_support::ReadFile;
using testing_support::WriteFile;

// A directory file: a header counting StoredCount, Records entries that each differ
// in every byte (NULs included), and Trailing bytes after them.
std::string DirectoryBytes(std::uint16_t storedCount, int records, std::size_t trailing = 0) {
  std::string bytes(HeaderSize, '\0');
  for (std::size_t i = 0; i < HeaderSize; ++i) bytes[i] = static_cast<char>(i * 3 + 1);
  bytes[6] = static_cast<char>(storedCount & 0xFF);
  bytes[7] = static_cast<char>(storedCount >> 8);
  for (int k = 1; k <= records; ++k) {
    for (std::size_t i = 0; i < EntrySize; ++i) bytes.push_back(static_cast<char>(k * 7 + i * 13));
  }
  bytes.append(trailing, '\xEE');
  return bytes;
}

std::string Record(const std::string& file, int k) {
  return file.substr(HeaderSize + EntrySize * static_cast<std::size_t>(k - 1), EntrySize);
}

// The file of Count entries with its first and last exchanged, the bytes after the
// entries where they were.
std::string NewOrder(const std::string& file, int count) {
  std::string bytes = file.substr(0, HeaderSize) + Record(file, count);
  for (int k = 2; k < count; ++k) bytes += Record(file, k);
  return bytes + Record(file, 1) + file.substr(HeaderSize + EntrySize * static_cast<std::size_t>(count));
}

// Compares file contents without printing kilobytes of bytes on a mismatch.
::testing::AssertionResult SameBytes(const std::string& actual, const std::string& expected) {
  if (actual == expected) return ::testing::AssertionSuccess();
  std::size_t at = 0;
  while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) ++at;
  return ::testing::AssertionFailure() << actual.size() << " bytes, expected " << expected.size()
                                       << ", first difference at offset " << at;
}

const std::string MissingText = "The file TELIX.FON does not exist!";
const std::string MissingText2 = "You must be in the directory which contains the Telix phone file you";
const std::string ReadErrorText = "Error reading TELIX.FON file.";
const std::string NoEntriesText = "There are no entries in TELIX.FON to process!";
const std::string TooManyText = "There are too many entries for DIALSHFT to process!";

class DirectoryFileTest : public testing_support::KitFixture<testing_support::WatchingHost> {
 protected:
  void SetUp() override {
    KitFixture::SetUp();
    // The screen as it was when the program last looked for a key: a message box,
    // as the user saw it before answering.
    host.OnKeyTest = [this] { waitScreen = host.ScreenText(); };
    DirectoryPath = dir.File("TELIX.FON");
    auto files = std::make_unique<FaultyFiles>();
    faulty_ = files.get();
    host.SetFileServices(std::move(files));
  }
  void TearDown() override { editor::FreeEntries(); }

  // The faults from now on, in the file services that loaded the file (a file's
  // directory stays open from its load to its save).
  FaultyFiles& InjectFaults(std::vector<FaultyFiles::Fault> faults) {
    faulty_->Faults = std::move(faults);
    faulty_->Log.clear();
    return *faulty_;
  }

  struct LoadOutcome {
    bool Loaded = false;
    std::string Screen;  // the screen while the failure's box waited
    int Code = -1;       // the exit code once the box was closed with CloseKey
  };
  LoadOutcome Load(std::uint8_t closeKey = '\r') {
    LoadOutcome outcome;
    waitScreen.clear();
    host.PushChar(closeKey);
    try {
      editor::LoadDirectory();
      outcome.Loaded = true;
      // The key was not wanted: take it out of the script again.
      EXPECT_TRUE(host.KeyWaiting() || host.KeyWaiting());
      host.ReadKey();
    } catch (const ProgramExit& e) {
      outcome.Code = e.Code;
      outcome.Screen = waitScreen;
      EXPECT_EQ(tui::CurrentAttr, 7);
    }
    return outcome;
  }

  // Runs SaveDirectory to its end: 0 when it returned, else the exit code.
  int Save(std::string* report = nullptr) {
    try {
      editor::SaveDirectory();
    } catch (const ProgramExit& e) {
      if (report) *report = e.Report;
      return e.Code;
    }
    return 0;
  }

  void ExpectLoaded(const std::string& file, int count) {
    ASSERT_EQ(Directory.Count, count);
    EXPECT_EQ(std::string(editor::SavedHeader.Bytes.begin(), editor::SavedHeader.Bytes.end()),
              file.substr(0, HeaderSize));
    for (int k = 1; k <= count; ++k) {
      // One block holds the records, in the file's order.
      ASSERT_EQ(Directory.Entries[static_cast<std::size_t>(k)], &Directory.Records[static_cast<std::size_t>(k - 1)]);
      const auto& bytes = Directory.Entries[static_cast<std::size_t>(k)]->Bytes;
      ASSERT_EQ(std::string(bytes.begin(), bytes.end()), Record(file, k)) << "entry " << k;
    }
    if (count < editor::MaxEntries) {
      EXPECT_TRUE(Directory.Entries[static_cast<std::size_t>(count) + 1] == nullptr);
    }
  }

  std::string waitScreen;
  testing_support::TempDir dir;

 private:
  FaultyFiles* faulty_ = nullptr;
};

TEST_F(DirectoryFileTest, LoadAcceptsOneTo999EntriesAndReportsEveryOtherCount) {
  struct Case {
    std::string bytes;
    int loads;  // the count loaded, or 0
    std::string message;
  } cases[] = {
      {DirectoryBytes(1, 1), 1, ""},
      {DirectoryBytes(3, 3, 500), 3, ""},  // bytes after the counted entries are not read
      {DirectoryBytes(999, 999), 999, ""},
      {DirectoryBytes(0, 2), 0, NoEntriesText},
      {DirectoryBytes(65535, 2), 0, NoEntriesText},  // -1
      {DirectoryBytes(32768, 2), 0, NoEntriesText},  // the most negative count
      {DirectoryBytes(1000, 1000), 0, TooManyText},
      {DirectoryBytes(1, 0).substr(0, 63), 0, ReadErrorText},
      {"", 0, ReadErrorText},
      {DirectoryBytes(5, 4) + std::string(40, 'x'), 0, ReadErrorText},  // short record area
      {DirectoryBytes(400, 399), 0, ReadErrorText},  // short in a later block of records: none kept
      {DirectoryBytes(2, 0), 0, ReadErrorText},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "size " << c.bytes.size() << " " << c.message);
    WriteFile(DirectoryPath, c.bytes);
    const LoadOutcome outcome = Load();
    EXPECT_EQ(outcome.Loaded, c.loads > 0);
    if (c.loads > 0) {
      ExpectLoaded(c.bytes, c.loads);
    } else {
      EXPECT_NE(outcome.Screen.find(c.message), std::string::npos) << outcome.Screen;
      EXPECT_NE(outcome.Screen.find("QUIT"), std::string::npos);
      EXPECT_EQ(outcome.Code, 1);
      EXPECT_EQ(Directory.Count, 0);
    }
  }
}

TEST_F(DirectoryFileTest, WhatIsNoOrdinaryFileCountsAsMissing) {
  struct Case {
    std::string label;
    void (*make)(const std::string& path);
  } cases[] = {
      {"nothing", [](const std::string&) {}},
      {"directory", [](const std::string& p) { fs::create_directory(p); }},
      // Never opened: opening a FIFO for reading would wait for a writer.
      {"FIFO", [](const std::string& p) { mkfifo(p.c_str(), 0644); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    fs::remove_all(DirectoryPath);
    c.make(DirectoryPath);
    const LoadOutcome outcome = Load(27);  // Esc closes the box: still exit code 1
    EXPECT_FALSE(outcome.Loaded);
    EXPECT_NE(outcome.Screen.find(MissingText), std::string::npos) << outcome.Screen;
    EXPECT_NE(outcome.Screen.find(MissingText2), std::string::npos);
    EXPECT_NE(outcome.Screen.find("wish to edit."), std::string::npos);
    EXPECT_EQ(outcome.Code, 1);
    // The box's lines, on one line, are left behind on the shell's screen.
    EXPECT_EQ(host.ClosingLine, MissingText + " " + MissingText2 + " wish to edit.");
  }
}

TEST_F(DirectoryFileTest, ALowerCaseFileIsFound) {
  const std::string bytes = DirectoryBytes(4, 4);
  WriteFile(dir.File("telix.fon"), bytes);
  ASSERT_TRUE(Load().Loaded);
  ExpectLoaded(bytes, 4);
}

TEST_F(DirectoryFileTest, AFileThatCannotBeOpenedForWritingIsAReadError) {
  WriteFile(DirectoryPath, DirectoryBytes(2, 2));
  // The file services refuse it as the host refuses a read-only file (root would not).
  InjectFaults({{FileOp::OpenIn, "TELIX.FON", DosAccessDenied}});
  const LoadOutcome outcome = Load();
  EXPECT_NE(outcome.Screen.find(ReadErrorText), std::string::npos) << outcome.Screen;
  EXPECT_EQ(outcome.Code, 1);
}

TEST_F(DirectoryFileTest, MalformedFilesEndLoadedOrWithTheirMessage) {
  std::mt19937 random(1234);
  const std::uint16_t counts[] = {0, 1, 2, 17, 998, 999, 1000, 32767, 32768, 40000, 65535};
  for (int round = 0; round < 60; ++round) {
    const std::uint16_t count = counts[random() % std::size(counts)];
    std::string bytes = DirectoryBytes(count, std::min<int>(count, 1000));
    bytes.resize(random() % (bytes.size() + 200), 'z');
    SCOPED_TRACE(testing::Message() << "count " << count << " size " << bytes.size());
    WriteFile(DirectoryPath, bytes);
    const LoadOutcome outcome = Load();
    if (outcome.Loaded) {
      EXPECT_GE(bytes.size(), HeaderSize + EntrySize * count);
      ExpectLoaded(bytes, count);
      continue;
    }
    const bool known = outcome.Screen.find(ReadErrorText) != std::string::npos ||
                       outcome.Screen.find(NoEntriesText) != std::string::npos ||
                       outcome.Screen.find(TooManyText) != std::string::npos;
    EXPECT_TRUE(known) << outcome.Screen;
    EXPECT_EQ(outcome.Code, 1);
  }
}

class SaveTest : public DirectoryFileTest {
 protected:
  void LoadFile(const std::string& bytes) {
    WriteFile(DirectoryPath, bytes);
    editor::LoadDirectory();
  }
  std::string Backup() const { return dir.File("TELIX.BAK"); }
};

// The bytes after the counted entries (spare records, another program's data) stay,
// byte for byte, after the entries in their new order.
TEST_F(SaveTest, SavingWritesHeaderEntriesAndTheBytesAfterThemBehindABackupOfTheOldFile) {
  const std::string old = DirectoryBytes(3, 3, 100);
  LoadFile(old);
  std::swap(Directory.Entries[1], Directory.Entries[3]);
  fs::permissions(DirectoryPath, fs::perms(0640));
  WriteFile(Backup(), "an older backup");
  EXPECT_EQ(Save(), 0);
  EXPECT_TRUE(SameBytes(ReadFile(DirectoryPath), old.substr(0, HeaderSize) + Record(old, 3) + Record(old, 2) +
                                                     Record(old, 1) + old.substr(HeaderSize + 3 * EntrySize)));
  EXPECT_TRUE(SameBytes(ReadFile(Backup()), old));
  EXPECT_EQ(fs::status(DirectoryPath).permissions(), fs::perms(0640));
  EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{"TELIX.BAK", "TELIX.FON"}));
}

// The backup and the new file each reach the disk after their last write and before
// they get a name and the rename gives them theirs, the file is let go (and its
// lock with it) only once it has that name, and the directory follows the rename: a
// power cut never leaves an empty file there, nor the old name. Each has its owner
// before it is written.
TEST_F(SaveTest, EachNewFileIsFlushedBeforeItIsNamedAndItsDirectoryAfterTheRename) {
  LoadFile(DirectoryBytes(60, 60));
  std::swap(Directory.Entries[1], Directory.Entries[2]);
  const FaultyFiles& files = InjectFaults({});
  EXPECT_EQ(Save(), 0);
  for (const std::string name : {"TELIX.BAK", "TELIX.FON"}) {
    SCOPED_TRACE(name);
    // The calls on the new file, in order, its rename, and the directory's sync after.
    std::vector<std::string> ops;
    bool renamed = false;
    for (const std::string& entry : files.Log) {
      const auto blank = entry.find(' ');
      const std::string op = entry.substr(0, blank), file = entry.substr(blank + 1);
      if (file.rfind("." + name + ".", 0) == 0 || entry == "Rename " + name) ops.push_back(op);
      renamed = renamed || entry == "Rename " + name;
      if (renamed && op == "SyncDirectory") {
        ops.push_back(op);
        break;
      }
    }
    ASSERT_GE(ops.size(), 7u);
    EXPECT_EQ(ops.front(), "KeepOwner");
    EXPECT_EQ(std::vector<std::string>(ops.end() - 6, ops.end()),
              (std::vector<std::string>{"Write", "Flush", "Link", "Rename", "Close", "SyncDirectory"}));
  }
}

TEST_F(SaveTest, SavingWritesTheTableOrderUnderTheNamesOnDisk) {
  const std::string old = DirectoryBytes(3, 3);
  DirectoryPath = dir.File("TELIX.FON");
  WriteFile(dir.File("telix.fon"), old);
  WriteFile(dir.File("Telix.Bak"), "older");
  editor::LoadDirectory();
  std::swap(Directory.Entries[1], Directory.Entries[3]);
  EXPECT_EQ(Save(), 0);
  EXPECT_TRUE(SameBytes(ReadFile(dir.File("telix.fon")), old.substr(0, HeaderSize) + Record(old, 3) + Record(old, 2) + Record(old, 1)));
  EXPECT_TRUE(SameBytes(ReadFile(dir.File("Telix.Bak")), old));
  EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{"Telix.Bak", "telix.fon"}));
}

TEST_F(SaveTest, ADirectoryNamedLikeTheBackupTakesTheCopy) {
  const std::string old = DirectoryBytes(2, 2);
  LoadFile(old);
  fs::create_directory(Backup());
  EXPECT_EQ(Save(), 0);
  EXPECT_TRUE(SameBytes(ReadFile(Backup() + "/TELIX.FON"), old));
  EXPECT_EQ(Names(Backup()), std::vector<std::string>{"TELIX.FON"});
}

TEST_F(SaveTest, AKeyDuringTheCopyIsTakenAndEscStopsItLeavingTheOlderBackup) {
  const std::string old = DirectoryBytes(999, 999);
  struct Case {
    std::string key;
    std::string backupAfter;
  } cases[] = {{"\x1b", "older"}, {"x", old}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    LoadFile(old);
    std::swap(Directory.Entries[1], Directory.Entries[2]);
    WriteFile(Backup(), "older");
    host.TypeAhead(c.key);
    EXPECT_EQ(Save(), 0);
    EXPECT_EQ(tui::LastKey, static_cast<std::uint8_t>(c.key[0]));
    EXPECT_FALSE(host.KeyWaiting());
    EXPECT_TRUE(SameBytes(ReadFile(Backup()), c.backupAfter));
    EXPECT_TRUE(SameBytes(ReadFile(DirectoryPath).substr(HeaderSize, EntrySize), Record(old, 2)));
    EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{"TELIX.BAK", "TELIX.FON"}));
  }
}

TEST_F(SaveTest, AFailedBackupAsksAndOnlySaveAnywayWrites) {
  const std::string old = DirectoryBytes(2, 2);
  struct Case {
    std::uint8_t key;
    bool written;
  } cases[] = {{'S', true}, {'q', false}, {27, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.key));
    InjectFaults({});
    LoadFile(old);
    std::swap(Directory.Entries[1], Directory.Entries[2]);
    InjectFaults({{FileOp::CreateTemporaryBeside, "BAK"}, {FileOp::Create, "BAK"}});
    host.PushChar(c.key);
    EXPECT_EQ(Save(), 0);
    const std::string& screen = waitScreen;
    EXPECT_NE(screen.find("Could not create backup file of TELIX.FON"), std::string::npos) << screen;
    EXPECT_NE(screen.find("Save anyway"), std::string::npos);
    EXPECT_NE(screen.find("Quit but don't save"), std::string::npos);
    const std::string expected =
        c.written ? old.substr(0, HeaderSize) + Record(old, 2) + Record(old, 1) : old;
    EXPECT_TRUE(SameBytes(ReadFile(DirectoryPath), expected));
    EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"TELIX.FON"});
  }
}

TEST_F(SaveTest, AFailedCopyRemovesItsOwnFileAndKeepsTheOlderBackup) {
  const std::string old = DirectoryBytes(60, 60);  // three blocks and a bit
  struct Case {
    std::string label;
    FaultyFiles::Fault fault;
  } cases[] = {
      {"source not opened", {FileOp::OpenIn, "TELIX.FON"}},
      {"read error", {FileOp::Read, "TELIX.FON", DosDiskReadError, 1}},
      {"short write", {ShortWrite, ".TELIX.BAK.", DosDiskWriteError, 1}},
      {"write error", {FileOp::Write, ".TELIX.BAK.", DosDiskWriteError, 2}},
      {"flush error", {FileOp::Flush, ".TELIX.BAK.", DosDiskWriteError}},
      {"link refused", {FileOp::Link, ".TELIX.BAK."}},
      {"rename refused", {FileOp::Rename, "TELIX.BAK"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    InjectFaults({});
    LoadFile(old);
    WriteFile(Backup(), "older");
    InjectFaults({c.fault});
    EXPECT_FALSE(editor::CopyFile(DirectoryPath, Backup()));
    EXPECT_TRUE(SameBytes(ReadFile(Backup()), "older"));
    EXPECT_TRUE(SameBytes(ReadFile(DirectoryPath), old));
    EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{"TELIX.BAK", "TELIX.FON"}));
  }
}

TEST_F(SaveTest, AFailedRewriteEndsWithItsErrorAndLeavesTheOldFile) {
  const std::string old = DirectoryBytes(30, 30);
  struct Case {
    std::string label;
    FaultyFiles::Fault fault;
    int code;
  } cases[] = {
      // An error of the device, never a short write (see the small disk below).
      {"write error", {FileOp::Write, ".TELIX.FON.", DosDiskWriteError}, DosDiskWriteError},
      {"flush error", {FileOp::Flush, ".TELIX.FON.", DosDiskWriteError}, DosDiskWriteError},
      {"link error", {FileOp::Link, ".TELIX.FON.", DosDiskWriteError}, DosDiskWriteError},
      {"rename error", {FileOp::Rename, "TELIX.FON", DosDiskWriteError}, DosDiskWriteError},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    InjectFaults({});
    LoadFile(old);
    std::swap(Directory.Entries[1], Directory.Entries[30]);
    fs::remove(Backup());
    InjectFaults({c.fault});
    std::string report;
    EXPECT_EQ(Save(&report), c.code);
    EXPECT_NE(report.find(std::to_string(c.code)), std::string::npos) << report;
    EXPECT_TRUE(SameBytes(ReadFile(DirectoryPath), old));
    EXPECT_TRUE(SameBytes(ReadFile(Backup()), old));
    EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{"TELIX.BAK", "TELIX.FON"}));
  }
}

TEST_F(SaveTest, WithoutRoomForANewFileTheFileIsRewrittenInPlace) {
  const std::string old = DirectoryBytes(3, 3, 10);
  LoadFile(old);
  std::swap(Directory.Entries[1], Directory.Entries[3]);
  InjectFaults({{FileOp::CreateTemporaryBeside, "TELIX"}});
  EXPECT_EQ(Save(), 0);
  EXPECT_TRUE(SameBytes(ReadFile(DirectoryPath), old.substr(0, HeaderSize) + Record(old, 3) + Record(old, 2) +
                                                     Record(old, 1) + old.substr(HeaderSize + 3 * EntrySize)));
  // The backup was written in place too.
  EXPECT_TRUE(SameBytes(ReadFile(Backup()), old));

  // In place, a failure ends the program with the service's error.
  InjectFaults({{FileOp::CreateTemporaryBeside, "TELIX"}, {FileOp::Create, "TELIX.FON", DosAccessDenied}});
  EXPECT_EQ(Save(), DosAccessDenied);
  InjectFaults({{FileOp::CreateTemporaryBeside, "TELIX"}, {ShortWrite, "TELIX.FON", DosDiskWriteError}});
  EXPECT_EQ(Save(), DosDiskWriteError);
}

// Where a new file cannot stand for the old one, the old file itself is rewritten:
// the same file (its other names, owner and group stay) with the new contents.
TEST_F(SaveTest, WhereANewFileCannotTakeItsPlaceTheSameFileIsRewritten) {
  const std::string old = DirectoryBytes(30, 30, 7);
  const std::string other = dir.File("OTHER.FON");
  struct Case {
    std::string label;
    std::vector<FaultyFiles::Fault> faults;
    bool secondName;
  } cases[] = {
      {"the rename is refused", {{FileOp::Rename, "TELIX.FON", DosAccessDenied}}, false},
      {"the new name is refused", {{FileOp::Link, ".TELIX.FON.", DosAccessDenied}}, false},
      {"the owner cannot be given", {{FileOp::KeepOwner, ".TELIX.FON."}}, false},
      {"the file has a second name", {}, true},
      // A full disk: the new file comes up short, and the old one has room for its own.
      {"the disk has no room for a second copy", {{ShortWrite, ".TELIX.FON.", DosDiskWriteError}}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    InjectFaults({});
    fs::remove(other);
    fs::remove(Backup());
    LoadFile(old);
    if (c.secondName) fs::create_hard_link(DirectoryPath, other);
    const auto links = fs::hard_link_count(DirectoryPath);
    struct stat before{};
    ASSERT_EQ(stat(DirectoryPath.c_str(), &before), 0);
    std::swap(Directory.Entries[1], Directory.Entries[30]);
    InjectFaults(c.faults);
    EXPECT_EQ(Save(), 0);
    std::string expected = old.substr(0, HeaderSize) + Record(old, 30);
    for (int k = 2; k < 30; ++k) expected += Record(old, k);
    expected += Record(old, 1) + old.substr(HeaderSize + 30 * EntrySize);
    EXPECT_TRUE(SameBytes(ReadFile(DirectoryPath), expected));
    struct stat after{};
    ASSERT_EQ(stat(DirectoryPath.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "the same file";
    EXPECT_EQ(fs::hard_link_count(DirectoryPath), links);
    if (c.secondName) {
      EXPECT_TRUE(SameBytes(ReadFile(other), expected));
    }
    EXPECT_TRUE(SameBytes(ReadFile(Backup()), old));
    std::vector<std::string> names{"TELIX.BAK", "TELIX.FON"};
    if (c.secondName) names.insert(names.begin(), "OTHER.FON");
    EXPECT_EQ(Names(dir.Path()), names);
  }
}

// Another program's change since the load (Telix notes each call in the file): the
// save asks first. Save anyway saves behind a backup of the changed file; Quit and
// Esc leave it as the other program wrote it. Where size and time are the same, the
// bytes tell; the same bytes with another time are a change all the same.
TEST_F(SaveTest, AFileChangedOnDiskSinceTheLoadIsSavedOnlyWhenTheUserSaysSo) {
  const std::string old = DirectoryBytes(5, 5);
  std::string sameSize = old;
  sameSize[HeaderSize + 64] = '\x01';  // the first entry's call count
  struct Case {
    std::string label;
    std::string changed;
    std::optional<int> shift;  // the time as loaded, moved on by this many seconds
    std::uint8_t key;
    bool saved;
  } cases[] = {
      {"longer, Save anyway", old + "more", {}, 'S', true},
      {"longer, Quit", old + "more", {}, 'q', false},
      {"same size and time, Save anyway", sameSize, 0, 's', true},
      {"same size and time, Quit", sameSize, 0, 'Q', false},
      {"same size and time, Esc", sameSize, 0, 27, false},
      {"same bytes, the time one second on", old, 1, 'S', true},
  };
  std::string asked;  // the screen when the answer was read
  host.OnKeyRead = [this, &asked] { asked = host.ScreenText(); };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    fs::remove(Backup());
    LoadFile(old);
    std::swap(Directory.Entries[1], Directory.Entries[5]);
    const auto loadedTime = fs::last_write_time(DirectoryPath);
    WriteFile(DirectoryPath, c.changed);
    if (c.shift) fs::last_write_time(DirectoryPath, loadedTime + std::chrono::seconds(*c.shift));
    asked.clear();
    host.PushChar(c.key);
    EXPECT_EQ(Save(), 0);
    EXPECT_NE(asked.find("TELIX.FON has been changed by another program"), std::string::npos) << asked;
    EXPECT_NE(asked.find("since it was loaded."), std::string::npos);
    EXPECT_NE(asked.find(" Save anyway "), std::string::npos);
    EXPECT_NE(asked.find(" Quit but don't save "), std::string::npos);
    if (c.saved) {
      EXPECT_TRUE(SameBytes(ReadFile(DirectoryPath), old.substr(0, HeaderSize) + Record(old, 5) + Record(old, 2) +
                                                         Record(old, 3) + Record(old, 4) + Record(old, 1)));
      EXPECT_TRUE(SameBytes(ReadFile(Backup()), c.changed)) << "the backup holds the other program's file";
    } else {
      EXPECT_TRUE(SameBytes(ReadFile(DirectoryPath), c.changed));
      EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"TELIX.FON"});
    }
  }
}

// Another program writes the file while the save runs: during the backup copy, or
// while the new file is written. The last look before each commit sees it and asks:
// Quit leaves that program's file (and the older backup, where the copy was not yet
// done), Save anyway starts the save over, so the backup holds the file replaced.
TEST_F(SaveTest, AChangeWrittenWhileTheSaveRunsIsAskedAboutBeforeTheCommit) {
  const std::string old = DirectoryBytes(60, 60, 9);
  std::string changed = old;
  changed[HeaderSize + 64] = '\x7F';  // the first entry's call count, as Telix writes it
  const std::string saved = NewOrder(old, 60);
  struct Case {
    std::string label;
    std::string when;  // the call before which the other program writes
    std::uint8_t key;
    std::string file, backup;
  } cases[] = {
      {"during the backup, Quit", "Write .TELIX.BAK.", 'q', changed, "older"},
      {"during the backup, Save anyway", "Write .TELIX.BAK.", 'S', saved, changed},
      {"during the new file, Quit", "Write .TELIX.FON.", 'Q', changed, old},
      {"during the new file, Save anyway", "Write .TELIX.FON.", 's', saved, changed},
  };
  std::string asked;
  host.OnKeyRead = [this, &asked] { asked += host.ScreenText(); };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    WriteFile(Backup(), "older");
    LoadFile(old);
    std::swap(Directory.Entries[1], Directory.Entries[60]);
    FaultyFiles& files = InjectFaults({});
    bool written = false;
    files.OnCall = [&](const std::string& entry) {
      if (written || entry.rfind(c.when, 0) != 0) return;
      written = true;
      std::fstream(DirectoryPath, std::ios::in | std::ios::out | std::ios::binary) << changed.substr(0, HeaderSize + 65);
    };
    asked.clear();
    host.PushChar(c.key);
    EXPECT_EQ(Save(), 0);
    files.OnCall = nullptr;
    EXPECT_TRUE(written);
    EXPECT_NE(asked.find("TELIX.FON has been changed by another program"), std::string::npos) << asked;
    EXPECT_TRUE(SameBytes(ReadFile(DirectoryPath), c.file));
    EXPECT_TRUE(SameBytes(ReadFile(Backup()), c.backup));
    EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{"TELIX.BAK", "TELIX.FON"}));
  }
}

// A file that grew on disk since the load, saved anyway where only a rewrite in place
// can save it: the new contents exactly, cut to their size; a failure after the cut
// gives the grown file back whole.
TEST_F(SaveTest, AFileThatGrewSinceTheLoadIsRewrittenInPlaceToTheNewContentsOnly) {
  const std::string old = DirectoryBytes(30, 30, 7);
  const std::string grown = old + std::string(5000, 'g');
  struct Case {
    std::string label;
    std::vector<FaultyFiles::Fault> faults;
    int code;
    std::string file;
  } cases[] = {
      {"clean", {}, 0, NewOrder(old, 30)},
      {"the flush after the cut fails", {{FileOp::Flush, "TELIX.FON", DosDiskWriteError, 0, true}}, DosDiskWriteError, grown},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    fs::remove(Backup());
    LoadFile(old);
    std::swap(Directory.Entries[1], Directory.Entries[30]);
    WriteFile(DirectoryPath, grown);
    std::vector<FaultyFiles::Fault> faults{{FileOp::CreateTemporaryBeside, ""}};  // no new file: in place, the backup too
    faults.insert(faults.end(), c.faults.begin(), c.faults.end());
    InjectFaults(faults);
    host.PushChar('S');  // the file changed: save anyway
    std::string report;
    EXPECT_EQ(Save(&report), c.code) << report;
    EXPECT_TRUE(SameBytes(ReadFile(DirectoryPath), c.file));
    EXPECT_EQ(report.find("may be damaged"), std::string::npos) << report;
  }
}

// A file removed since the load is made again by the save; where writing it fails,
// none is left behind.
TEST_F(SaveTest, AFailedSaveOfAFileItCreatedLeavesNone) {
  LoadFile(DirectoryBytes(3, 3));
  fs::remove(DirectoryPath);
  InjectFaults({{FileOp::CreateTemporaryBeside, ""}, {FileOp::Write, "TELIX.FON", DosDiskWriteError}});
  EXPECT_EQ(Save(), DosDiskWriteError);
  EXPECT_TRUE(Names(dir.Path()).empty());
}

// A rewrite in place that fails says the file may be damaged only when it reads the
// file back and finds other bytes: a write that failed without writing, one that
// came up short and was undone as far as it went, a size that cannot be set but need
// not be (a FAT file system), leave it the old file.
TEST_F(SaveTest, ARewriteInPlaceSaysMayBeDamagedOnlyWhenTheFileHoldsOtherBytes) {
  const std::string old = DirectoryBytes(30, 30, 7);
  struct Case {
    std::string label;
    std::vector<FaultyFiles::Fault> faults;
    int code;
    bool damaged;
  } cases[] = {
      {"no owner, no size can be set: nothing to set", {{FileOp::KeepOwner, ""}, {FileOp::SetSize, ""}}, 0, false},
      {"every write refused, nothing written", {{FileOp::Write, "TELIX.FON", DosDiskWriteError}}, DosDiskWriteError, false},
      {"every write half done", {{ShortWrite, "TELIX.FON", DosDiskWriteError}}, DosDiskWriteError, false},
      {"written, then the flush and every later write fail",
       {{FileOp::Flush, "TELIX.FON", DosDiskWriteError, 0, true}, {FileOp::Write, "TELIX.FON", DosDiskWriteError, 1}},
       DosDiskWriteError, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    LoadFile(old);
    std::swap(Directory.Entries[1], Directory.Entries[30]);
    std::vector<FaultyFiles::Fault> faults{{FileOp::CreateTemporaryBeside, "TELIX.FON"}};
    faults.insert(faults.end(), c.faults.begin(), c.faults.end());
    InjectFaults(faults);
    std::string report;
    EXPECT_EQ(Save(&report), c.code);
    EXPECT_EQ(report.find("may be damaged") != std::string::npos, c.damaged) << report;
    const std::string now = ReadFile(DirectoryPath);
    if (c.code == 0) {
      EXPECT_TRUE(SameBytes(now, NewOrder(old, 30)));
    } else if (!c.damaged) {
      EXPECT_TRUE(SameBytes(now, old));
    } else {
      EXPECT_FALSE(now == old);
    }
  }
}

// A save running beside, which removes what dead saves left, comes between the new
// file's name and its rename: the file is still locked, so it stays, and the save
// ends well. The backup the same.
TEST_F(SaveTest, ANewFileIsLockedUntilItsRenameWhateverCleansUpBeside) {
  for (const bool named : {false, true}) {
    SCOPED_TRACE(named ? "named" : "nameless");
    const std::string old = DirectoryBytes(10, 10);
    auto files = std::make_unique<FaultyFiles>(
        std::vector<FaultyFiles::Fault>{},
        std::make_unique<HostFiles>(named ? HostFiles::TemporaryNames::AlwaysNamed
                                          : HostFiles::TemporaryNames::NamelessWherePossible));
    FaultyFiles& faulty = *files;
    host.SetFileServices(std::move(files));
    LoadFile(old);
    std::swap(Directory.Entries[1], Directory.Entries[10]);
    HostFiles beside;
    Files::Handle besideDir = Files::NoHandle;
    ASSERT_EQ(beside.OpenDirectory(dir.Path().string(), besideDir), DosOk);
    faulty.OnCall = [&](const std::string& entry) {
      if (entry.rfind("Rename ", 0) != 0) return;
      EXPECT_EQ(beside.RemoveStaleTemporaries(besideDir, "TELIX.FON"), DosOk);
      EXPECT_EQ(beside.RemoveStaleTemporaries(besideDir, "TELIX.BAK"), DosOk);
    };
    EXPECT_EQ(Save(), 0);
    faulty.OnCall = nullptr;
    EXPECT_TRUE(SameBytes(ReadFile(DirectoryPath), NewOrder(old, 10)));
    EXPECT_TRUE(SameBytes(ReadFile(Backup()), old));
    editor::FreeEntries();
  }
}

// The bytes after the entries stay on disk: the save copies them from the file where
// it holds data, so its holes stay holes, in the new file and in the backup alike.
TEST_F(SaveTest, TheBytesAfterTheEntriesAreCopiedWithTheirHoles) {
  const std::string counted = DirectoryBytes(40, 40);
  constexpr off_t Hole = 64 << 20;
  {
    std::ofstream(DirectoryPath, std::ios::binary) << counted << "tail data";
    const int fd = open(DirectoryPath.c_str(), O_WRONLY);
    ASSERT_EQ(pwrite(fd, "the end", 7, static_cast<off_t>(counted.size()) + Hole), 7);
    close(fd);
  }
  editor::LoadDirectory();
  std::swap(Directory.Entries[1], Directory.Entries[40]);
  EXPECT_EQ(Save(), 0);
  for (const std::string& path : {DirectoryPath, Backup()}) {
    SCOPED_TRACE(path);
    struct stat st{};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_size, static_cast<off_t>(counted.size()) + Hole + 7);
    EXPECT_LT(st.st_blocks * 512, 1 << 20) << "the hole was filled";
    const std::string bytes = ReadFile(path);
    EXPECT_EQ(bytes.substr(counted.size(), 9), "tail data");
    EXPECT_EQ(bytes.substr(bytes.size() - 7), "the end");
    EXPECT_EQ(bytes.find_first_not_of('\0', counted.size() + 9), bytes.size() - 7);
  }
  EXPECT_TRUE(SameBytes(ReadFile(DirectoryPath).substr(0, counted.size()), NewOrder(counted, 40)));
}

// A file this user may not write is not replaced, though the directory would allow
// it: the save ends with error 5 and leaves the file as it was (the backup made).
TEST_F(SaveTest, AFileThisUserMayNotWriteIsNotReplaced) {
  const std::string old = DirectoryBytes(5, 5);
  LoadFile(old);
  std::swap(Directory.Entries[1], Directory.Entries[5]);
  InjectFaults({{FileOp::MayWrite, "TELIX.FON", DosAccessDenied}});
  std::string report;
  EXPECT_EQ(Save(&report), DosAccessDenied);
  EXPECT_NE(report.find("access denied"), std::string::npos) << report;
  EXPECT_TRUE(SameBytes(ReadFile(DirectoryPath), old));
  EXPECT_TRUE(SameBytes(ReadFile(Backup()), old));
}

// A run without a screen has nobody to ask: a file changed on disk is not saved
// over, and the line on standard error says so.
TEST_F(SaveTest, AFileChangedOnDiskIsNotSavedOverInARunWithoutAScreen) {
  const std::string old = DirectoryBytes(5, 5);
  LoadFile(old);
  std::swap(Directory.Entries[1], Directory.Entries[5]);
  WriteFile(DirectoryPath, old + "more");
  EXPECT_FALSE(editor::SaveDirectory(editor::Reporting::OnStandardError));
  EXPECT_EQ(host.StandardError, "dialshift: " + DirectoryPath +
                                    ": TELIX.FON has been changed by another program since it was loaded. "
                                    "Nothing was saved.\n");
  EXPECT_TRUE(SameBytes(ReadFile(DirectoryPath), old + "more"));
  EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"TELIX.FON"});
}

TEST_F(SaveTest, AMissingFileIsCreatedWithoutABackup) {
  LoadFile(DirectoryBytes(2, 2));
  fs::remove(DirectoryPath);
  EXPECT_EQ(Save(), 0);
  EXPECT_TRUE(SameBytes(ReadFile(DirectoryPath), DirectoryBytes(2, 2)));
  EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"TELIX.FON"});
}

// The save runs in a child under a file-size limit smaller than the file, with
// SIGXFSZ ignored as the terminal platform does: the backup cannot be completed
// (the user saves anyway) and the new file cannot either, so the program ends with
// 101 and both files stay byte for byte as they were.
TEST_F(SaveTest, UnderAFileSizeLimitTheSaveEndsWith101AndChangesNothing) {
  const std::string old = DirectoryBytes(999, 999);
  LoadFile(old);
  std::swap(Directory.Entries[1], Directory.Entries[999]);
  WriteFile(Backup(), "older backup");
  // Inside the first 2048-byte block: the copy breaks off before it tests for a key,
  // which would take the answer below out of the script.
  const int code = testing_support::RunUnderFileSizeLimit(1000, [this] {
    host.PushChar('S');
    try {
      editor::SaveDirectory();
    } catch (const ProgramExit& e) {
      return e.Code;
    }
    return 0;
  });
  EXPECT_EQ(code, 101);
  EXPECT_TRUE(SameBytes(ReadFile(DirectoryPath), old));
  EXPECT_TRUE(SameBytes(ReadFile(Backup()), "older backup"));
  EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{"TELIX.BAK", "TELIX.FON"}));
}

TEST_F(SaveTest, PathsLongerThanDosLimitsAreUsedWhole) {
  std::string deep = dir.Path().string();
  for (int i = 0; i < 4; ++i) deep += "/" + std::string(70, static_cast<char>('a' + i));
  fs::create_directories(deep);
  DirectoryPath = deep + "/TELIX.FON";
  ASSERT_GT(DirectoryPath.size(), 255u);
  const std::string old = DirectoryBytes(2, 2);
  LoadFile(old);
  std::swap(Directory.Entries[1], Directory.Entries[2]);
  EXPECT_EQ(Save(), 0);
  EXPECT_TRUE(SameBytes(ReadFile(deep + "/TELIX.BAK"), old));
  EXPECT_TRUE(SameBytes(ReadFile(DirectoryPath), old.substr(0, HeaderSize) + Record(old, 2) + Record(old, 1)));
}

}  // namespace
