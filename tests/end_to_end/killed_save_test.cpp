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
#include <random>
#include <regex>
#include <string>
#include <thread>

#include "end_to_end/program_run.h"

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

}  // namespace
