// Fifty saves over the real file services, each killed with SIGKILL at a random
// moment of its run, half with nameless temporary files and half with named ones (as
// where the file system refuses nameless files), then one save that runs to its end.
// After each kill TELIX.FON is the old file or the complete new one and TELIX.BAK the
// older backup or a complete copy; anything else beside them is a temporary file of
// their own names, and the save that runs to its end leaves TELIX.FON and TELIX.BAK
// alone.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <random>
#include <regex>
#include <string>
#include <thread>

#include "end_to_end/program_run.h"
#include "support/detached_run.h"
#include "support/text_lines.h"

namespace {

using namespace program_run;
using Clock = std::chrono::steady_clock;
using editor::EntrySize;
using editor::HeaderSize;

const std::string Probe = DIALSHIFT_BINARY_DIR "/tests/drivers/save_probe";
constexpr int Count = 999;

// The probe started on Dir; its standard output comes through Out.
struct ProbeRun {
  pid_t Pid = -1;
  int Out = -1;
};

ProbeRun StartProbe(const std::string& dir, bool named) {
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], STDOUT_FILENO);
    execl(Probe.c_str(), Probe.c_str(), dir.c_str(), named ? "--named" : nullptr, nullptr);
    _exit(127);
  }
  close(out[1]);
  return {pid, out[0]};
}

// Waits until the probe says it is saving; false if it ends or says nothing for 10 s.
bool WaitUntilSaving(const ProbeRun& run) {
  std::string said;
  const auto until = Clock::now() + std::chrono::seconds(10);
  while (said.find("saving\n") == std::string::npos && Clock::now() < until) {
    pollfd in{run.Out, POLLIN, 0};
    if (poll(&in, 1, 100) <= 0) continue;
    char buffer[64];
    const ssize_t n = read(run.Out, buffer, sizeof buffer);
    if (n <= 0) return false;
    said.append(buffer, static_cast<std::size_t>(n));
  }
  return said.find("saving\n") != std::string::npos;
}

// The exit code, or 128 + the signal that ended it.
int Reap(ProbeRun& run) {
  int status = 0;
  waitpid(run.Pid, &status, 0);
  close(run.Out);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The file with its entries in reverse order, as the probe saves it.
std::string Reversed(const std::string& file) {
  std::string out = file.substr(0, HeaderSize);
  for (int k = Count; k >= 1; --k) out += file.substr(HeaderSize + EntrySize * static_cast<std::size_t>(k - 1), EntrySize);
  return out + file.substr(out.size());
}

TEST(KilledSaveTest, FiftySavesKilledAtRandomMomentsThenOneToItsEnd) {
  testing_support::TempDir dir;
  const std::string path = dir.Path().string();
  // A long tail lengthens the backup copy and the write, so the kills land all over
  // the save.
  std::string file = MakeDirectory(Count, false) + std::string(300'000, '\x5A');
  std::string backup = "an older backup";
  WriteFile(dir.File("TELIX.FON"), file);
  WriteFile(dir.File("TELIX.BAK"), backup);

  // How long a whole save takes here and now, the shortest of three: the kills fall
  // within it and a little after.
  std::chrono::microseconds saveTime = std::chrono::seconds(10);
  for (int i = 0; i < 3; ++i) {
    ProbeRun clean = StartProbe(path, false);
    ASSERT_TRUE(WaitUntilSaving(clean));
    const auto started = Clock::now();
    ASSERT_EQ(Reap(clean), 0);
    saveTime = std::min(saveTime, std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - started));
    backup = file;
    file = Reversed(file);
    ASSERT_TRUE(ReadFile(dir.File("TELIX.FON")) == file);
  }

  const unsigned seed = std::random_device{}();
  SCOPED_TRACE(testing::Message() << "seed " << seed);
  std::mt19937 random(seed);
  std::uniform_int_distribution<long> moment(0, saveTime.count() * 6 / 5);
  const std::regex temporary(R"(\.TELIX\.(FON|BAK)\.dialshift-[A-Za-z0-9]{6})");
  int cutShort = 0;
  std::set<std::string> leftBehind;  // every temporary file a kill left
  int leftByNameless = 0;
  for (int i = 0; i < 50; ++i) {
    const bool named = i % 2 == 1;
    SCOPED_TRACE(testing::Message() << "save " << i << (named ? ", named" : ", nameless"));
    ProbeRun run = StartProbe(path, named);
    ASSERT_TRUE(WaitUntilSaving(run));
    std::this_thread::sleep_for(std::chrono::microseconds(moment(random)));
    kill(run.Pid, SIGKILL);
    const int code = Reap(run);
    ASSERT_TRUE(code == 0 || code == 128 + SIGKILL) << code;
    cutShort += code != 0;

    const std::string nowFile = ReadFile(dir.File("TELIX.FON"));
    const std::string nowBackup = ReadFile(dir.File("TELIX.BAK"));
    ASSERT_TRUE(nowFile == file || nowFile == Reversed(file)) << "TELIX.FON is neither the old file nor the new one";
    ASSERT_TRUE(nowBackup == backup || nowBackup == file) << "TELIX.BAK is neither the older backup nor a copy";
    if (code == 0) {
      EXPECT_TRUE(nowFile == Reversed(file)) << "ended, yet not saved";
    }
    for (const std::string& name : DirectoryNames(path)) {
      if (name == "TELIX.FON" || name == "TELIX.BAK") continue;
      EXPECT_TRUE(std::regex_match(name, temporary)) << "left beside the file: " << name;
      if (leftBehind.insert(name).second && !named) ++leftByNameless;
    }
    file = nowFile;
    backup = nowBackup;
  }

  ProbeRun last = StartProbe(path, false);
  ASSERT_TRUE(WaitUntilSaving(last));
  ASSERT_EQ(Reap(last), 0);
  EXPECT_TRUE(ReadFile(dir.File("TELIX.FON")) == Reversed(file));
  EXPECT_TRUE(ReadFile(dir.File("TELIX.BAK")) == file);
  EXPECT_EQ(DirectoryNames(path), (std::set<std::string>{"TELIX.BAK", "TELIX.FON"}));
  std::printf("[ killed ] %d of 50 saves killed before their end (a save takes %ld us); %d temporary files left "
              "by them (%d by nameless saves), all removed by the next save\n",
              cutShort, static_cast<long>(saveTime.count()), static_cast<int>(leftBehind.size()), leftByNameless);
}

// The real program without a screen, in a mount namespace whose /proc is empty where
// Named (no nameless temporary file can be linked there), under strace with Trace.
testing_support::DetachedResult SortTraced(const std::string& dir, bool named, const std::vector<std::string>& trace) {
  std::string command = "exec strace -qq";
  for (std::size_t i = 0; i < trace.size(); ++i) command += " \"$" + std::to_string(i + 3) + "\"";
  command += " \"$0\" --sort name \"$1\"";
  if (named) command = "mount -t tmpfs none /proc && " + command;
  std::vector<std::string> args{"--mount", "sh", "-c", command, Program, dir, "unused"};
  args.insert(args.end(), trace.begin(), trace.end());
  return testing_support::RunDetached("/usr/bin/unshare", args);
}

// A stop signal without a screen, while the backup's new file has a name (a file
// system without nameless files): the program removes it on its way out and dies of
// the signal, the directory file as it was.
TEST(StoppedSaveTest, ASigtermWithoutAScreenRemovesTheNamedTemporaryFile) {
  if (geteuid() != 0) GTEST_SKIP() << "a mount namespace needs root";
  if (SanitizedBuild) GTEST_SKIP() << LeakCheckNeedsProc;
  testing_support::TempDir dir;
  const std::string file = MakeDirectory(Count, false);
  WriteFile(dir.File("TELIX.FON"), file);
  // The signal comes with the backup's first flush: its new file is whole and named.
  const auto run = SortTraced(dir.Path().string(), true, {"-o", "/dev/null", "-e", "trace=fsync", "-e",
                                                           "inject=fsync:signal=SIGTERM:when=1"});
  EXPECT_EQ(run.ExitCode, 128 + SIGTERM) << run.Err;
  EXPECT_TRUE(ReadFile(dir.File("TELIX.FON")) == file);
  EXPECT_EQ(DirectoryNames(dir.Path().string()), std::set<std::string>{"TELIX.FON"});
}

// A real save writes each new file through to the disk before it gets a name and
// before it takes the old one's: named or nameless, the flush of its descriptor comes
// first.
TEST(StoppedSaveTest, EachNewFileIsFlushedBeforeItIsLinkedAndRenamed) {
  if (geteuid() != 0) GTEST_SKIP() << "a mount namespace needs root";
  if (SanitizedBuild) GTEST_SKIP() << LeakCheckNeedsProc;
  for (const bool named : {false, true}) {
    SCOPED_TRACE(named ? "named" : "nameless");
    testing_support::TempDir dir;
    WriteFile(dir.File("TELIX.FON"), MakeDirectory(Count, false));
    const std::string log = dir.File("strace.log");
    const auto run = SortTraced(dir.Path().string(), named,
                                {"-o", log, "-e", "trace=openat,fsync,linkat,renameat,renameat2"});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    std::map<std::string, std::string> openedAs;  // a temporary file's descriptor, by its name
    std::set<std::string> flushed;                // the descriptors flushed so far
    int commits = 0;
    const std::regex opened(R"re(openat\(\d+, (?:"\."|"(\.TELIX\.(?:FON|BAK)\.dialshift-\w+)").*O_(?:TMPFILE|CREAT).*= (\d+))re");
    const std::regex fsync(R"re(fsync\((\d+)\) += 0)re");
    const std::regex link(R"re(linkat\(AT_FDCWD, "/proc/self/fd/(\d+)", \d+, "([^"]+)")re");
    const std::regex rename(R"re(renameat2?\(\d+, "([^"]+)", \d+, "TELIX\.(FON|BAK)")re");
    for (const std::string& line : testing_support::Lines(ReadFile(log))) {
      std::smatch m;
      if (std::regex_search(line, m, opened)) {
        if (m[1].matched) openedAs[m[1]] = m[2];
      } else if (std::regex_search(line, m, fsync)) {
        flushed.insert(m[1]);
      } else if (std::regex_search(line, m, link)) {
        EXPECT_EQ(flushed.count(m[1]), 1u) << "linked before its flush: " << line;
        openedAs[m[2]] = m[1];
      } else if (std::regex_search(line, m, rename)) {
        ++commits;
        ASSERT_EQ(openedAs.count(m[1]), 1u) << line;
        EXPECT_EQ(flushed.count(openedAs[m[1]]), 1u) << "renamed before its flush: " << line;
      }
    }
    EXPECT_EQ(commits, 2) << "the backup and the file";
  }
}

}  // namespace
