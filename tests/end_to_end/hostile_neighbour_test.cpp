// The real program saving beside another user who means it harm, in a sticky (1777)
// or a group directory, and beside other saves: the directory file swapped in a loop
// for a link to the saving user's own file and back, a backup name linked to a file
// of the saving user's, look-alikes of the temporary files' names, three sorts side
// by side with and without nameless temporary files, a change written during the
// backup copy, and a file made read-only while the program runs. The saving user's
// own files never change, no save fails because another runs beside it, and a change
// is never saved over unasked. Other users are taken through setpriv, which needs
// root, as in CI.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "end_to_end/program_run.h"
#include "support/detached_run.h"

namespace {

namespace fs = std::filesystem;
using namespace program_run;
using namespace std::chrono_literals;
using editor::HeaderSize;
using testing_support::DetachedResult;
using testing_support::RunDetached;

constexpr uid_t Victim = 42001, Neighbour = 42002, Third = 42003;

// The arguments that run the program as User (in User's own group, no other).
std::vector<std::string> As(uid_t user, std::vector<std::string> args) {
  std::vector<std::string> words{"--reuid=" + std::to_string(user), "--regid=" + std::to_string(user),
                                 "--clear-groups", Program};
  words.insert(words.end(), args.begin(), args.end());
  return words;
}

DetachedResult RunAs(uid_t user, std::vector<std::string> args) {
  return RunDetached("/usr/bin/setpriv", As(user, std::move(args)));
}

void Own(const std::string& path, uid_t user, mode_t mode) {
  ASSERT_EQ(lchown(path.c_str(), user, user), 0) << path;
  if (!fs::is_symlink(path)) {
    ASSERT_EQ(chmod(path.c_str(), mode), 0) << path;
  }
}

// A kernel setting set for a test and put back after; unset (and the test skipped)
// where it cannot be written, as in many containers.
class KernelSetting {
 public:
  KernelSetting(std::string path, const std::string& value) : path_(std::move(path)) {
    std::ifstream(path_) >> old_;
    std::ofstream out(path_);
    out << value;
    out.close();
    std::string now;
    std::ifstream(path_) >> now;
    set_ = out.good() && now == value;
  }
  ~KernelSetting() {
    if (set_) std::ofstream(path_) << old_;
  }
  KernelSetting(const KernelSetting&) = delete;
  KernelSetting& operator=(const KernelSetting&) = delete;
  bool Set() const { return set_; }

 private:
  std::string path_, old_;
  bool set_ = false;
};

// Runs Body as User in a child until Stop is set; the number of rounds it made.
class Loop {
 public:
  Loop(uid_t user, std::function<void()> body) {
    pid_ = fork();
    if (pid_ == 0) {
      if (setresgid(user, user, user) != 0 || setresuid(user, user, user) != 0) _exit(98);
      for (;;) body();
    }
  }
  ~Loop() {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  Loop(const Loop&) = delete;
  Loop& operator=(const Loop&) = delete;

 private:
  pid_t pid_ = -1;
};

class HostileNeighbourTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "other users are taken through setpriv, which needs root";
    chmod(base.Path().c_str(), 0755);
  }
  std::string Make(const std::string& name, uid_t owner, mode_t mode) {
    const std::string path = base.File(name);
    fs::create_directory(path);
    Own(path, owner, mode);
    return path;
  }
  testing_support::TempDir base;
  const std::string fon = MakeDirectory(30, true);
};

// In a sticky directory the neighbour owns TELIX.FON and swaps it, as fast as he
// can, for a link to the victim's own file and back, while the victim sorts 300
// times: whatever each sort ends with, the victim's file never changes. Both with
// the kernel's protection of links in sticky directories and, where it can be
// turned off, without it.
TEST_F(HostileNeighbourTest, ALinkSwappedInDuringTheSaveNeverGetsTheVictimsFileWritten) {
  const std::string shared = Make("shared", 0, 01777);
  const std::string home = Make("home", Victim, 0755);
  const std::string victimFile = home + "/profile";
  WriteFile(victimFile, "the victim's own file\n");
  Own(victimFile, Victim, 0644);
  const ino_t victimInode = StatOf(victimFile).st_ino;
  for (const std::string protect : {"1", "0"}) {
    KernelSetting links("/proc/sys/fs/protected_symlinks", protect);
    if (!links.Set()) {
      std::printf("[ skipped ] fs.protected_symlinks cannot be set to %s here\n", protect.c_str());
      continue;
    }
    SCOPED_TRACE("fs.protected_symlinks=" + protect);
    fs::remove(shared + "/TELIX.FON");  // never written through a link left there
    WriteFile(shared + "/TELIX.FON", fon);
    Own(shared + "/TELIX.FON", Neighbour, 0666);
    fs::remove(shared + "/keep");
    fs::create_hard_link(shared + "/TELIX.FON", shared + "/keep");
    std::map<int, int> codes;
    {
      const std::string s = shared + "/s", h = shared + "/h", name = shared + "/TELIX.FON", keep = shared + "/keep";
      const Loop swapping(Neighbour, [&] {
        unlink(s.c_str());
        if (symlink(victimFile.c_str(), s.c_str()) == 0) rename(s.c_str(), name.c_str());
        unlink(h.c_str());
        if (link(keep.c_str(), h.c_str()) == 0) rename(h.c_str(), name.c_str());
      });
      for (int i = 0; i < 300; ++i) ++codes[RunAs(Victim, {"--sort", i % 2 ? "name" : "times", shared}).ExitCode];
    }
    EXPECT_EQ(ReadFile(victimFile), "the victim's own file\n");
    EXPECT_EQ(StatOf(victimFile).st_ino, victimInode);
    EXPECT_EQ(StatOf(victimFile).st_uid, Victim);
    std::printf("[ swaps ] fs.protected_symlinks=%s: 300 sorts ended", protect.c_str());
    for (const auto& [code, count] : codes) std::printf(" %d with %d,", count, code);
    std::printf(" the victim's file unchanged\n");
  }
}

// Where the directory takes no new file from the victim, the backup is written over
// TELIX.BAK in place, but never over one with a second name (the neighbour linked it
// to the victim's file: fs.protected_hardlinks off, as in many containers) nor over
// one of a third user: the backup counts as not made, and without a screen nothing
// is saved.
TEST_F(HostileNeighbourTest, ABackupNameLinkedToAnotherFileIsNeverWrittenInPlace) {
  const std::string shared = Make("shared", Neighbour, 0755);
  const std::string home = Make("home", Victim, 0755);
  const std::string victimFile = home + "/private";
  WriteFile(victimFile, "the victim's private notes\n");
  Own(victimFile, Victim, 0600);
  struct Case {
    std::string label;
    bool linked;
  } cases[] = {{"a second name of the victim's file", true}, {"a third user's file", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    std::optional<KernelSetting> hardlinks;
    if (c.linked) {
      hardlinks.emplace("/proc/sys/fs/protected_hardlinks", "0");
      if (!hardlinks->Set()) {
        std::printf("[ skipped ] fs.protected_hardlinks cannot be set to 0 here\n");
        continue;
      }
    }
    WriteFile(shared + "/TELIX.FON", fon);
    Own(shared + "/TELIX.FON", Neighbour, 0666);
    fs::remove(shared + "/TELIX.BAK");
    if (c.linked) {
      const Loop linking(Neighbour, [&] {
        if (link(victimFile.c_str(), (shared + "/TELIX.BAK").c_str()) == 0) pause();
      });
      while (!fs::exists(shared + "/TELIX.BAK")) std::this_thread::sleep_for(1ms);
    } else {
      WriteFile(shared + "/TELIX.BAK", "a third user's file\n");
      Own(shared + "/TELIX.BAK", Third, 0666);
    }
    const DetachedResult run = RunAs(Victim, {"--sort", "name", shared});
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_NE(run.Err.find("Could not create backup file of TELIX.FON. Nothing was saved."), std::string::npos)
        << run.Err;
    EXPECT_EQ(ReadFile(victimFile), "the victim's private notes\n");
    EXPECT_TRUE(ReadFile(shared + "/TELIX.FON") == fon);
    if (!c.linked) {
      EXPECT_EQ(ReadFile(shared + "/TELIX.BAK"), "a third user's file\n");
    }
  }
}

// Names that look like the temporary files' (a user's copies, another user's left
// file with the marker) survive a save; only the saving user's own left file goes.
TEST_F(HostileNeighbourTest, LookAlikeNamesSurviveASave) {
  const std::string shared = Make("group", 0, 01777);
  const std::string file = shared + "/TELIX.FON";
  WriteFile(file, fon);
  Own(file, Victim, 0644);
  const std::vector<std::string> kept{".TELIX.FON.backup", ".TELIX.FON.200101", ".TELIX.BAK.mycopy",
                                      ".TELIX.FON.aB3dE9", ".TELIX.FON.dialshift-copy"};
  for (const std::string& name : kept) {
    WriteFile(shared + "/" + name, name);
    Own(shared + "/" + name, Victim, 0644);
  }
  WriteFile(shared + "/.TELIX.FON.dialshift-zZ9yY8", "the neighbour's");
  Own(shared + "/.TELIX.FON.dialshift-zZ9yY8", Neighbour, 0644);
  WriteFile(shared + "/.TELIX.FON.dialshift-aB3dE9", "left by the victim's killed save");
  Own(shared + "/.TELIX.FON.dialshift-aB3dE9", Victim, 0644);

  const DetachedResult run = RunAs(Victim, {"--sort", "name", shared});
  EXPECT_EQ(run.ExitCode, 0) << run.Err;
  std::set<std::string> expected(kept.begin(), kept.end());
  expected.insert({".TELIX.FON.dialshift-zZ9yY8", "TELIX.BAK", "TELIX.FON"});
  EXPECT_EQ(DirectoryNames(shared), expected);
  for (const std::string& name : kept) EXPECT_EQ(ReadFile(shared + "/" + name), name);
}

// Three sorts side by side, 150 rounds each, with nameless temporary files and with
// named ones only (a mount namespace with no /proc to link a nameless file by): none
// ends with a run-time error or without its backup; each saves or finds the file
// changed by another, and the file is a whole directory file at the end.
TEST_F(HostileNeighbourTest, ThreeSortsSideBySideNeverFailBecauseOfEachOther) {
  const char* orders[] = {"name", "laston", "times"};
  for (const bool named : {false, true}) {
    SCOPED_TRACE(named ? "named temporary files" : "nameless temporary files");
    if (named && SanitizedBuild) {
      std::printf("[ skipped ] named temporary files: %s\n", LeakCheckNeedsProc);
      continue;
    }
    const std::string dir = Make(named ? "named" : "nameless", 0, 0755);
    WriteFile(dir + "/TELIX.FON", MakeDirectory(200, false));
    std::atomic<int> saved{0}, changed{0};
    std::vector<std::string> wrong[3];
    std::vector<std::thread> loops;
    for (int k = 0; k < 3; ++k) {
      loops.emplace_back([&, k] {
        for (int round = 0; round < 150; ++round) {
          const std::string order = orders[(k + round) % 3];
          const DetachedResult run =
              named ? RunDetached("/usr/bin/unshare",
                                  {"--mount", "sh", "-c", "mount -t tmpfs none /proc && exec \"$0\" --sort \"$1\" \"$2\"",
                                   Program, order, dir})
                    : RunDetached(Program, {"--sort", order, dir});
          if (run.ExitCode == 0 && run.Err.empty()) ++saved;
          else if (run.ExitCode == 1 && run.Err.find("has been changed by another program") != std::string::npos) ++changed;
          else wrong[k].push_back(std::to_string(run.ExitCode) + ": " + run.Err);
        }
      });
    }
    for (auto& loop : loops) loop.join();
    for (const auto& runs : wrong) EXPECT_TRUE(runs.empty()) << runs.size() << " runs, the first: " << runs[0];
    EXPECT_GT(saved.load(), 0);
    EXPECT_EQ(DirectoryNames(dir), (std::set<std::string>{"TELIX.BAK", "TELIX.FON"}));
    EXPECT_EQ(ReadFile(dir + "/TELIX.FON").size(), MakeDirectory(200, false).size());
    std::printf("[ side by side ] %s: %d saved, %d found the file changed by another, of 450\n",
                named ? "named" : "nameless", saved.load(), changed.load());
  }
}

// Telix notes a call in the file while the backup is being copied (a long tail keeps
// the copy going): the last look before the backup's commit sees it and asks. Quit
// leaves Telix's file and no backup of it half made; Save anyway saves the order made
// behind a backup of Telix's file.
TEST(ChangeDuringTheBackup, IsAskedAboutBeforeAnythingIsReplaced) {
  const int count = 30;
  const std::string old = MakeDirectory(count, true) + std::string(48u << 20, '\x7E');
  std::string changed = old;
  changed[HeaderSize + 64] = '\x7F';  // entry 1's call count
  for (const char answer : {'q', 's'}) {
    SCOPED_TRACE(answer == 'q' ? "Quit but don't save" : "Save anyway");
    testing_support::TempDir dir;
    const std::string file = dir.File("TELIX.FON");
    WriteFile(file, old);
    PtyOptions options;
    options.Args = {"/NS"};
    auto s = StartProgram(dir.Path().string(), options);
    ASSERT_TRUE(s);
    CarryFirstToTheEnd(*s, count);
    ChooseSaveChanges(*s);
    WaitForBackupCopy(*s, dir.Path().string());
    {
      std::fstream in(file, std::ios::in | std::ios::out | std::ios::binary);
      in.seekp(static_cast<std::streamoff>(HeaderSize + 64));
      in.put('\x7F');
    }
    ASSERT_TRUE(s->WaitFor([](const VtermScreen& v) {
      return v.ScreenContains("TELIX.FON has been changed by another program") && v.ScreenContains("Save anyway");
    }, Patience));
    s->Send(std::string(1, answer));
    EXPECT_EQ(s->WaitForExit(60s), 0);
    if (answer == 'q') {
      EXPECT_TRUE(ReadFile(file) == changed);
      // Seen before the backup's commit, nothing is left of it; seen only after it
      // (a slow machine), the backup is a whole copy of the file loaded.
      std::set<std::string> names = DirectoryNames(dir.Path().string());
      if (names.erase("TELIX.BAK")) {
        EXPECT_TRUE(ReadFile(dir.File("TELIX.BAK")) == old);
      }
      EXPECT_EQ(names, std::set<std::string>{"TELIX.FON"});
    } else {
      EXPECT_TRUE(ReadFile(file) == FirstMovedToTheEnd(old, count));
      EXPECT_TRUE(ReadFile(dir.File("TELIX.BAK")) == changed) << "the backup holds Telix's file";
    }
  }
}

// A file its owner makes read-only while the program runs is not replaced, though
// the directory would let the rename do it: the save ends with error 5, the file and
// its name as they were, the backup made. Without a screen, a read-only file is
// listed but not sorted (sorting opens it for writing, as the editor does).
TEST_F(HostileNeighbourTest, AReadOnlyFileIsNotReplaced) {
  const std::string home = Make("home", Victim, 0755);
  const std::string file = home + "/TELIX.FON";
  WriteFile(file, fon);
  Own(file, Victim, 0644);
  const ino_t inode = StatOf(file).st_ino;
  PtyOptions options;
  options.Args = As(Victim, {"/NS"});
  auto s = StartProgram(home, options, "/usr/bin/setpriv");
  ASSERT_TRUE(s);
  ASSERT_EQ(chmod(file.c_str(), 0444), 0);
  CarryFirstToTheEnd(*s, 30);
  ChooseSaveChanges(*s);
  EXPECT_EQ(s->WaitForExit(Patience), 5);
  EXPECT_NE(s->Output().find("Runtime error 5 writing " + file + ": access denied."), std::string::npos);
  EXPECT_TRUE(ReadFile(file) == fon);
  EXPECT_EQ(StatOf(file).st_ino, inode);
  EXPECT_EQ(StatOf(file).st_mode & 07777, 0444u);
  EXPECT_TRUE(ReadFile(home + "/TELIX.BAK") == fon);

  const DetachedResult list = RunAs(Victim, {"--list", home});
  EXPECT_EQ(list.ExitCode, 0) << list.Err;
  EXPECT_EQ(std::count(list.Out.begin(), list.Out.end(), '\n'), 30);
  const DetachedResult sort = RunAs(Victim, {"--sort", "name", home});
  EXPECT_EQ(sort.ExitCode, 1);
  EXPECT_EQ(sort.Err, "dialshift: " + file + ": Error reading TELIX.FON file.\n");
  EXPECT_TRUE(ReadFile(file) == fon);
}

}  // namespace
