// The real program saving in directories set up the way shared Unix machines and
// other programs leave them: a TELIX.BAK that is a symbolic link, a group directory
// and a sticky one with the program run as another user, a second hard link, a
// file-size limit during a rewrite in place, bytes after the entries, a change made
// on disk while the program runs, and a failed save in a directory whose name holds
// escape bytes. Where the program must run as another user, the test runs it through
// setpriv, and needs root.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "end_to_end/program_run.h"
#include "tui/platform/cp437.h"

namespace {

namespace fs = std::filesystem;
using namespace program_run;
using namespace std::chrono_literals;
using editor::EntrySize;
using editor::HeaderSize;


// A copy of the program that every user may run, for the runs as another user: the
// build directory may lie in a directory only its owner can enter (a home of mode
// 0700, a clone in a `mktemp -d` directory).
class ProgramForEveryone {
 public:
  ProgramForEveryone() {
    fs::permissions(dir_.Path(), fs::perms(0755));
    fs::copy_file(Program, path_);
    fs::permissions(path_, fs::perms(0755));
  }
  const std::string& Path() const { return path_; }

 private:
  testing_support::TempDir dir_;
  const std::string path_ = dir_.File("dialshift");
};

// Starts the program in Dir, through Wrapper (a command that runs it, such as
// setpriv or prlimit) when one is given, and waits until it waits for its first key.
// A wrapper that runs it as another user runs a copy every user can reach.
std::unique_ptr<PtySession> StartIn(const std::string& dir, const std::vector<std::string>& wrapper = {}) {
  PtyOptions options;
  std::string program = Program;
  if (!wrapper.empty()) {
    const bool anotherUser = std::find(wrapper.begin(), wrapper.end(), "/usr/bin/setpriv") != wrapper.end();
    program = wrapper[0];
    options.Args.assign(wrapper.begin() + 1, wrapper.end());
    if (anotherUser) {
      static const ProgramForEveryone everyone;
      options.Args.push_back(everyone.Path());
    } else {
      options.Args.push_back(Program);
    }
  }
  options.Args.push_back("/NS");
  return StartProgram(dir, options, program);
}

// Carries entry 1 to the end, saves, and expects the program to end with Code.
void SaveTheNewOrder(PtySession& s, int count, int code = 0) {
  CarryFirstToTheEnd(s, count);
  ChooseSaveChanges(s);
  EXPECT_EQ(s.WaitForExit(Patience), code) << s.Output().substr(s.Output().size() > 400 ? s.Output().size() - 400 : 0);
}

class SharedDirectoryTest : public ::testing::Test {
 protected:
  std::string File(const std::string& name) const { return dir.File(name); }
  testing_support::TempDir dir;
  const int count = 30;
  const std::string old = MakeDirectory(count, true);
};

// Another user may plant TELIX.BAK as a link in a shared directory: the save puts a
// regular file in the link's place and never writes where it leads.
TEST_F(SharedDirectoryTest, ABackupNameThatIsALinkIsReplacedAndNeverWrittenThrough) {
  for (const bool toDirectory : {false, true}) {
    SCOPED_TRACE(toDirectory ? "a link to a directory elsewhere" : "a link to a private file elsewhere");
    testing_support::TempDir elsewhere;
    const std::string target = toDirectory ? elsewhere.Path().string() : elsewhere.File("private");
    if (!toDirectory) {
      WriteFile(target, "private");
      chmod(target.c_str(), 0600);
    }
    fs::remove(File("TELIX.BAK"));
    fs::create_symlink(target, File("TELIX.BAK"));
    WriteFile(File("TELIX.FON"), old);
    chmod(File("TELIX.FON").c_str(), 0644);
    auto s = StartIn(dir.Path().string());
    ASSERT_TRUE(s);
    SaveTheNewOrder(*s, count);
    EXPECT_TRUE(ReadFile(File("TELIX.FON")) == FirstMovedToTheEnd(old, count));
    EXPECT_TRUE(S_ISREG(StatOf(File("TELIX.BAK")).st_mode)) << "the link gave way to the backup";
    EXPECT_TRUE(ReadFile(File("TELIX.BAK")) == old);
    if (toDirectory) {
      EXPECT_TRUE(fs::is_empty(elsewhere.Path())) << "nothing was written into the directory elsewhere";
    } else {
      EXPECT_EQ(ReadFile(target), "private");
      EXPECT_EQ(StatOf(target).st_mode & 07777, 0600u);
    }
  }
}

// Saved by another member of the group, in a group directory, and by another user
// in a sticky directory where the rename over the owner's file is refused: the file
// keeps its owner, group and mode and holds the new order.
TEST_F(SharedDirectoryTest, AnotherUserSavesInAGroupDirectoryAndInAStickyOne) {
  if (geteuid() != 0) GTEST_SKIP() << "running the program as other users needs root";
  constexpr uid_t Owner = 41001, Member = 41002;
  constexpr gid_t Team = 41500;
  chmod(dir.Path().c_str(), 0755);  // the other user must reach the directories inside
  struct Case {
    std::string label;
    mode_t dirMode;
    gid_t fileGroup;
    mode_t fileMode;
    gid_t memberGroup;
  } cases[] = {
      {"group directory", 02775, Team, 0664, Team},
      {"sticky directory", 01777, Owner, 0666, Member},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string shared = File(c.label == "group directory" ? "group" : "sticky");
    fs::create_directory(shared);
    ASSERT_EQ(chown(shared.c_str(), Owner, Team), 0);
    ASSERT_EQ(chmod(shared.c_str(), c.dirMode), 0);
    const std::string path = shared + "/TELIX.FON";
    WriteFile(path, old);
    ASSERT_EQ(chown(path.c_str(), Owner, c.fileGroup), 0);
    ASSERT_EQ(chmod(path.c_str(), c.fileMode), 0);

    auto s = StartIn(shared, {"/usr/bin/setpriv", "--reuid=" + std::to_string(Member),
                              "--regid=" + std::to_string(c.memberGroup), "--clear-groups"});
    ASSERT_TRUE(s);
    SaveTheNewOrder(*s, count);
    EXPECT_TRUE(ReadFile(path) == FirstMovedToTheEnd(old, count));
    const struct stat st = StatOf(path);
    EXPECT_EQ(st.st_uid, Owner);
    EXPECT_EQ(st.st_gid, c.fileGroup);
    EXPECT_EQ(st.st_mode & 07777, c.fileMode);
    EXPECT_TRUE(ReadFile(shared + "/TELIX.BAK") == old);
    EXPECT_EQ(DirectoryNames(shared), (std::set<std::string>{"TELIX.BAK", "TELIX.FON"}));
  }
}

// Who saves, and what the copies keep: a member of the team (a supplementary group
// only) in a plain 0775 directory, where only the group can be given, gets the
// team's group on the backup, but never a set-id bit on a copy of his own; the owner
// saving a set-group-ID file keeps the bit on the file and on its backup.
TEST_F(SharedDirectoryTest, TheGroupAndTheSetGroupIdBitAreKeptWhereTheyMayBe) {
  if (geteuid() != 0) GTEST_SKIP() << "running the program as other users needs root";
  constexpr uid_t Owner = 41001, Member = 41002;
  constexpr gid_t Team = 41500;
  chmod(dir.Path().c_str(), 0755);
  struct Case {
    std::string label;
    uid_t saver;
    mode_t fileMode;
    mode_t bakMode;  // the backup's mode after the save
  } cases[] = {
      {"a member saves, the team a supplementary group", Member, 0664, 0664},
      {"a member saves a set-group-ID file", Member, 02664, 0664},
      {"the owner saves a set-group-ID file", Owner, 02664, 02664},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string shared = File(c.saver == Owner ? "owner" : "member" + std::to_string(c.fileMode));
    fs::create_directory(shared);
    ASSERT_EQ(chown(shared.c_str(), Owner, Team), 0);
    ASSERT_EQ(chmod(shared.c_str(), 0775), 0);
    const std::string path = shared + "/TELIX.FON";
    WriteFile(path, old);
    ASSERT_EQ(chown(path.c_str(), Owner, Team), 0);
    ASSERT_EQ(chmod(path.c_str(), c.fileMode), 0);
    auto s = StartIn(shared, {"/usr/bin/setpriv", "--reuid=" + std::to_string(c.saver),
                              "--regid=" + std::to_string(c.saver), "--groups=" + std::to_string(Team)});
    ASSERT_TRUE(s);
    SaveTheNewOrder(*s, count);
    EXPECT_TRUE(ReadFile(path) == FirstMovedToTheEnd(old, count));
    EXPECT_EQ(StatOf(path).st_uid, Owner);
    EXPECT_EQ(StatOf(path).st_gid, Team);
    EXPECT_EQ(StatOf(path).st_mode & 07777, c.fileMode);
    const struct stat bak = StatOf(shared + "/TELIX.BAK");
    EXPECT_EQ(bak.st_gid, Team) << "the team's group";
    EXPECT_EQ(bak.st_mode & 07777, c.bakMode);
    EXPECT_TRUE(ReadFile(shared + "/TELIX.BAK") == old);
  }
}

// A directory file with a second name is rewritten in place: both names keep
// showing the one file, now in the new order.
TEST_F(SharedDirectoryTest, AFileWithASecondNameKeepsBoth) {
  WriteFile(File("TELIX.FON"), old);
  fs::create_hard_link(File("TELIX.FON"), File("COPY.FON"));
  const ino_t inode = StatOf(File("TELIX.FON")).st_ino;
  auto s = StartIn(dir.Path().string());
  ASSERT_TRUE(s);
  SaveTheNewOrder(*s, count);
  EXPECT_EQ(StatOf(File("TELIX.FON")).st_ino, inode);
  EXPECT_EQ(StatOf(File("COPY.FON")).st_ino, inode);
  EXPECT_TRUE(ReadFile(File("COPY.FON")) == FirstMovedToTheEnd(old, count));
  EXPECT_TRUE(ReadFile(File("TELIX.BAK")) == old);
}

// In a directory that takes no new file, under a file-size limit smaller than the
// file: no backup can be made (the user saves anyway), and the rewrite in place is
// cut short at the limit. The bytes it wrote are put back, so the file is the old
// one, and the program ends with 101.
TEST_F(SharedDirectoryTest, ARewriteInPlaceCutShortByTheFileSizeLimitPutsTheOldBytesBack) {
  const std::string inside = File("read-only");
  fs::create_directory(inside);
  const std::string path = inside + "/TELIX.FON";
  const std::string big = MakeDirectory(999, false);
  WriteFile(path, big);
  chmod(path.c_str(), 0666);
  std::vector<std::string> wrapper{"/usr/bin/prlimit", "--fsize=40000"};
  if (geteuid() == 0) {
    // Root writes into any directory: the program runs as another user.
    chmod(dir.Path().c_str(), 0755);
    wrapper.insert(wrapper.begin(), {"/usr/bin/setpriv", "--reuid=41003", "--regid=41003", "--clear-groups"});
  }
  chmod(inside.c_str(), 0555);
  auto s = StartIn(inside, wrapper);
  ASSERT_TRUE(s);
  CarryFirstToTheEnd(*s, 999);
  ChooseSaveChanges(*s);
  ASSERT_TRUE(s->WaitForText("Could not create backup file of TELIX.FON", Patience));
  s->Type("s");
  EXPECT_EQ(s->WaitForExit(Patience), 101);
  chmod(inside.c_str(), 0755);
  EXPECT_TRUE(ReadFile(path) == big);
  EXPECT_NE(s->Output().find("Runtime error 101 writing " + path + ": fewer bytes were written"), std::string::npos);
  EXPECT_EQ(s->Output().find("may be damaged"), std::string::npos);
  EXPECT_EQ(DirectoryNames(inside), std::set<std::string>{"TELIX.FON"});
}

// Spare records or another program's data after the counted entries stay, byte for
// byte, after the entries in their new order.
TEST_F(SharedDirectoryTest, BytesAfterTheEntriesAreKept) {
  std::string withTail = old;
  for (int i = 0; i < 300; ++i) withTail.push_back(static_cast<char>(i * 7));
  WriteFile(File("TELIX.FON"), withTail);
  auto s = StartIn(dir.Path().string());
  ASSERT_TRUE(s);
  SaveTheNewOrder(*s, count);
  EXPECT_TRUE(ReadFile(File("TELIX.FON")) == FirstMovedToTheEnd(withTail, count));
  EXPECT_TRUE(ReadFile(File("TELIX.BAK")) == withTail);
}

// Telix notes a call in the file while the program runs: the save asks. Save anyway
// saves the order made behind a backup of Telix's file; Quit leaves Telix's file.
TEST_F(SharedDirectoryTest, AChangeMadeOnDiskWhileTheProgramRunsIsAnsweredBothWays) {
  std::string changed = old;
  changed[HeaderSize + 64] = '\x7F';  // entry 1's call count
  for (const char answer : {'s', 'q'}) {
    SCOPED_TRACE(answer == 's' ? "Save anyway" : "Quit but don't save");
    fs::remove(File("TELIX.BAK"));
    WriteFile(File("TELIX.FON"), old);
    auto s = StartIn(dir.Path().string());
    ASSERT_TRUE(s);
    WriteFile(File("TELIX.FON"), changed);
    CarryFirstToTheEnd(*s, count);
    ChooseSaveChanges(*s);
    ASSERT_TRUE(s->WaitFor([](const VtermScreen& v) {
      return v.ScreenContains("TELIX.FON has been changed by another program") &&
             v.ScreenContains("since it was loaded.") && v.ScreenContains("Quit but don't save");
    }, Patience));
    s->Type(std::string(1, answer));
    EXPECT_EQ(s->WaitForExit(Patience), 0);
    if (answer == 's') {
      EXPECT_TRUE(ReadFile(File("TELIX.FON")) == FirstMovedToTheEnd(old, count));
      EXPECT_TRUE(ReadFile(File("TELIX.BAK")) == changed);
    } else {
      EXPECT_TRUE(ReadFile(File("TELIX.FON")) == changed);
      EXPECT_EQ(DirectoryNames(dir.Path().string()), std::set<std::string>{"TELIX.FON"});
    }
  }
}

// A directory whose name holds an OSC title, a clear-screen, and a CSI as a C1
// character (encoded and raw): the report of the failed save shows the path as the
// path line does, each control character as "?", and nothing on standard error is
// a control character.
TEST_F(SharedDirectoryTest, AFailedSaveReportsAPathWithEscapeBytesAsThePathLineShowsIt) {
  const std::string hostile = "a\x1b]0;stolen\x07" "b\x1b[2J" "c\xc2\x9b" "d\x9b" "e";
  const std::string shown = "a?]0;stolen?b?[2Jc?d?e";
  const std::string inside = File(hostile);
  fs::create_directory(inside);
  const std::string big = MakeDirectory(999, false);
  WriteFile(inside + "/TELIX.FON", big);
  auto s = StartIn(inside, {"/usr/bin/prlimit", "--fsize=40000"});
  ASSERT_TRUE(s);
  CarryFirstToTheEnd(*s, 999);
  ChooseSaveChanges(*s);
  ASSERT_TRUE(s->WaitForText("Could not create backup file of TELIX.FON", Patience));
  s->Type("s");
  EXPECT_EQ(s->WaitForExit(Patience), 101);
  EXPECT_TRUE(ReadFile(inside + "/TELIX.FON") == big);

  const std::string& output = s->Output();
  const auto at = output.find("Runtime error 101 writing ");
  ASSERT_NE(at, std::string::npos) << output.substr(output.size() > 300 ? output.size() - 300 : 0);
  const std::string report = output.substr(at);
  EXPECT_EQ(report.rfind("Runtime error 101 writing " + File(shown) + "/TELIX.FON: ", 0), 0u) << report;
  for (std::size_t i = 0; i < report.size();) {
    char32_t cp = 0;
    const std::size_t length = tui::platform::DecodeUtf8(std::string_view(report).substr(i), cp);
    ASSERT_GT(length, 0u) << "a cut character at " << i;
    EXPECT_NE(cp, U'\uFFFD') << "a malformed byte at " << i;
    EXPECT_TRUE(cp == U'\n' || cp == U'\r' || (cp >= 0x20 && cp != 0x7F && (cp < 0x80 || cp > 0x9F)))
        << "a control character U+" << std::hex << static_cast<unsigned>(cp) << " at " << std::dec << i;
    i += length;
  }
}

}  // namespace
