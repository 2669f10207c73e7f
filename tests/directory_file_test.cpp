#include "editor/directory_file.h"
#include "editor/directory_save.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <random>

#include "support/child_process.h"
#include "support/faulty_files.h"
#include "support/file_bytes.h"
#include "support/kit_fixture.h"
#include "support/temp_dir.h"
#include "support/watching_host.h"
#include "tui/globals.h"
#include "tui/paths.h"
#include "tui/platform/testing/headless.h"

namespace {

namespace fs = std::filesystem;
using namespace tui::platform;
using editor::Directory;
using editor::DirectoryPath;
using editor::EntrySize;
using editor::HeaderSize;
using testing_support::FaultyFiles;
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

// Compares file contents without printing kilobytes of bytes on a mismatch.
::testing::AssertionResult SameBytes(const std::string& actual, const std::string& expected) {
  if (actual == expected) return ::testing::AssertionSuccess();
  std::size_t at = 0;
  while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) ++at;
  return ::testing::AssertionFailure() << actual.size() << " bytes, expected " << expected.size()
                                       << ", first difference at offset " << at;
}

std::vector<std::string> Names(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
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
  }
  void TearDown() override { editor::FreeEntries(); }

  FaultyFiles& InjectFaults(std::vector<FaultyFiles::Fault> faults) {
    auto files = std::make_unique<FaultyFiles>(std::move(faults));
    FaultyFiles& ref = *files;
    host.SetFileServices(std::move(files));
    return ref;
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
  InjectFaults({{"Open", "TELIX.FON", DosAccessDenied}});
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
// they get a name and the rename gives them theirs, and the directory follows the
// rename: a power cut never leaves an empty file there, nor the old name. Each has
// its owner before it is written.
TEST_F(SaveTest, EachNewFileIsFlushedBeforeItIsNamedAndItsDirectoryAfterTheRename) {
  LoadFile(DirectoryBytes(60, 60));
  std::swap(Directory.Entries[1], Directory.Entries[2]);
  const FaultyFiles& files = InjectFaults({});
  EXPECT_EQ(Save(), 0);
  for (const std::string name : {"TELIX.BAK", "TELIX.FON"}) {
    SCOPED_TRACE(name);
    std::vector<std::string> ops;  // the calls on the new file, in order, and its rename
    for (const std::string& entry : files.Log) {
      const auto blank = entry.find(' ');
      const std::string file = entry.substr(blank + 1);
      if (file.rfind("." + name + ".", 0) == 0 || entry == "Rename " + name || entry == "SyncDirectory " + name)
        ops.push_back(entry.substr(0, blank));
    }
    ASSERT_GE(ops.size(), 7u);
    EXPECT_EQ(ops.front(), "KeepOwner");
    EXPECT_EQ(std::vector<std::string>(ops.end() - 6, ops.end()),
              (std::vector<std::string>{"Write", "Flush", "Link", "Close", "Rename", "SyncDirectory"}));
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
    host.SetFileServices(nullptr);
    LoadFile(old);
    std::swap(Directory.Entries[1], Directory.Entries[2]);
    InjectFaults({{"Temp", "BAK"}, {"Create", "BAK"}});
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
      {"source not opened", {"Open", "TELIX.FON"}},
      {"read error", {"Read", "TELIX.FON", DosDiskReadError, 1}},
      {"short write", {"ShortWrite", ".TELIX.BAK.", DosDiskWriteError, 1}},
      {"write error", {"Write", ".TELIX.BAK.", DosDiskWriteError, 2}},
      {"flush error", {"Flush", ".TELIX.BAK.", DosDiskWriteError}},
      {"close error", {"Close", ".TELIX.BAK.", DosDiskWriteError}},
      {"rename refused", {"Rename", "TELIX.BAK"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    host.SetFileServices(nullptr);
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
      {"short write", {"ShortWrite", ".TELIX.FON.", DosDiskWriteError}, DosDiskWriteError},
      {"write error", {"Write", ".TELIX.FON.", DosDiskWriteError}, DosDiskWriteError},
      {"flush error", {"Flush", ".TELIX.FON.", DosDiskWriteError}, DosDiskWriteError},
      {"close error", {"Close", ".TELIX.FON.", DosDiskWriteError}, DosDiskWriteError},
      {"link error", {"Link", ".TELIX.FON.", DosDiskWriteError}, DosDiskWriteError},
      {"rename error", {"Rename", "TELIX.FON", DosDiskWriteError}, DosDiskWriteError},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    host.SetFileServices(nullptr);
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
  InjectFaults({{"Temp", "TELIX"}});
  EXPECT_EQ(Save(), 0);
  EXPECT_TRUE(SameBytes(ReadFile(DirectoryPath), old.substr(0, HeaderSize) + Record(old, 3) + Record(old, 2) +
                                                     Record(old, 1) + old.substr(HeaderSize + 3 * EntrySize)));
  // The backup was written in place too.
  EXPECT_TRUE(SameBytes(ReadFile(Backup()), old));

  // In place, a failure ends the program with the service's error.
  InjectFaults({{"Temp", "TELIX"}, {"Create", "TELIX.FON", DosAccessDenied}});
  EXPECT_EQ(Save(), DosAccessDenied);
  InjectFaults({{"Temp", "TELIX"}, {"ShortWrite", "TELIX.FON", DosDiskWriteError}});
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
      {"the rename is refused", {{"Rename", "TELIX.FON", DosAccessDenied}}, false},
      {"the new name is refused", {{"Link", ".TELIX.FON.", DosAccessDenied}}, false},
      {"the owner cannot be given", {{"KeepOwner", ".TELIX.FON."}}, false},
      {"the file has a second name", {}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    host.SetFileServices(nullptr);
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
// bytes tell.
TEST_F(SaveTest, AFileChangedOnDiskSinceTheLoadIsSavedOnlyWhenTheUserSaysSo) {
  const std::string old = DirectoryBytes(5, 5);
  std::string sameSize = old;
  sameSize[HeaderSize + 64] = '\x01';  // the first entry's call count
  struct Case {
    std::string label;
    std::string changed;
    bool sameTime;
    std::uint8_t key;
    bool saved;
  } cases[] = {
      {"longer, Save anyway", old + "more", false, 'S', true},
      {"longer, Quit", old + "more", false, 'q', false},
      {"same size and time, Save anyway", sameSize, true, 's', true},
      {"same size and time, Quit", sameSize, true, 'Q', false},
      {"same size and time, Esc", sameSize, true, 27, false},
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
    if (c.sameTime) fs::last_write_time(DirectoryPath, loadedTime);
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
