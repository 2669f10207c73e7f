// Too little memory, at every limit at which the program can start: the limit on its
// address space (as `ulimit -v` sets it) is swept up from where the dynamic loader
// itself cannot map the C library to where the program does what it is asked. Each
// run in between ends with the report "Runtime error 203" and exit code 203, the
// terminal given back; none aborts, whatever the start was doing when the memory ran
// out (reading the command line, opening the terminal, loading the directory).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "end_to_end/program_run.h"
#include "support/detached_run.h"

namespace {

using namespace program_run;
using testing_support::RunDetached;

constexpr int LoaderSearchStartKb = 1024;  // far below what the loader needs
constexpr int LoaderSearchStepKb = 16;
constexpr int SweepStepKb = 4;             // every page of address space
constexpr int MostKb = 64 * 1024;
// Runs that do what was asked, one after the other, before the sweep ends: the
// limit is then well past where the start needs memory.
constexpr int RunsPastTheLast203 = 8;

// The shell sets the limit, then becomes the program.
const std::string LimitThenRun = "ulimit -v \"$DIALSHIFT_LIMIT_KB\" && exec \"$0\" \"$@\"";

enum class Outcome { NotStarted, Report203, Ran, Other };

struct Attempt {
  Outcome What = Outcome::Other;
  std::string Shown;  // what went wrong, for the failure message
};

struct Mode {
  const char* Name;
  std::vector<std::string> Args;
  bool Screen;
};

void PrintTo(const Mode& m, std::ostream* os) { *os << m.Name; }

const std::string Directory999 = MakeDirectory(999, false);

class ExhaustedMemory : public ::testing::TestWithParam<Mode> {
 protected:
  void SetUp() override {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's allocator reserves its memory up front";
#endif
    WriteFile(dir_.File("TELIX.FON"), Directory999);
  }

  Attempt At(int limitKb) {
    setenv("DIALSHIFT_LIMIT_KB", std::to_string(limitKb).c_str(), 1);
    const Attempt run = GetParam().Screen ? OnTheScreen() : WithoutAScreen();
    unsetenv("DIALSHIFT_LIMIT_KB");
    return run;
  }

  // The dialing directory as the sort leaves it, or as it was.
  bool OldOrSorted(const std::string& bytes) const { return bytes == Directory999 || bytes == sorted_; }

  testing_support::TempDir dir_;
  std::string sorted_;

 private:
  std::vector<std::string> ShellArgs() const {
    std::vector<std::string> args = {"-c", LimitThenRun, Program};
    args.insert(args.end(), GetParam().Args.begin(), GetParam().Args.end());
    return args;
  }

  Attempt OnTheScreen() {
    PtyOptions options;
    options.Args = ShellArgs();
    options.Cwd = dir_.Path().string();
    options.ShellScreen = testing_support::ShellLines;
    auto s = PtySession::Start("/bin/sh", options);
    if (!s) return {Outcome::Other, "no pseudo-terminal"};
    // Until it ends, or shows its list.
    std::optional<int> code;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (!(code = s->WaitForExit(PtySession::Millis(20)))) {
      const VtermScreen& v = s->Screen();
      if (CursorEntry(v) == 1 && v.ScreenContains("Exit")) return {Outcome::Ran, ""};
      if (std::chrono::steady_clock::now() > until) return {Outcome::Other, "neither the list nor an end"};
    }
    const std::string shown = s->Screen().RowText(3);
    if (*code == 127 || (s->KilledBySignal() && s->Output().empty())) return {Outcome::NotStarted, shown};
    if (*code != 203) return {Outcome::Other, "exit code " + std::to_string(*code) + ": " + shown};
    {
      SCOPED_TRACE("the report of exhausted memory");
      testing_support::ExpectGivenBack(*s, "Runtime error 203");
    }
    return {Outcome::Report203, shown};
  }

  Attempt WithoutAScreen() {
    // Each sort from the same old file: a second sort of equal names may order them
    // otherwise.
    WriteFile(dir_.File("TELIX.FON"), Directory999);
    const auto run = RunDetached("/bin/sh", ShellArgs(), dir_.Path().string());
    if (run.ExitCode == 127 || (run.ExitCode > 128 && run.Out.empty() && run.Err.empty()))
      return {Outcome::NotStarted, run.Err};
    const std::string file = ReadFile(dir_.File("TELIX.FON"));
    if (!OldOrSorted(file)) return {Outcome::Other, "TELIX.FON is neither the old nor the sorted file"};
    for (const std::string& name : DirectoryNames(dir_.Path().string()))
      if (name != "TELIX.FON" && name != "TELIX.BAK") return {Outcome::Other, "left behind: " + name};
    if (run.ExitCode == 0) return {Outcome::Ran, ""};
    if (run.ExitCode == 203 && run.Err.rfind("Runtime error 203", 0) == 0 && run.Err.find('\n') == run.Err.size() - 1)
      return {Outcome::Report203, run.Err};
    return {Outcome::Other, "exit code " + std::to_string(run.ExitCode) + ": " + run.Err};
  }
};

TEST_P(ExhaustedMemory, EveryLimitAtWhichTheProgramLoadsEndsWithTheReport) {
  if (GetParam().Args.front() == "--sort") {
    // What a sort that ends well leaves, to tell it from a file that is neither.
    testing_support::TempDir other;
    WriteFile(other.File("TELIX.FON"), Directory999);
    ASSERT_EQ(RunDetached(Program, GetParam().Args, other.Path().string()).ExitCode, 0);
    sorted_ = ReadFile(other.File("TELIX.FON"));
  }
  int limit = LoaderSearchStartKb;
  Attempt run = At(limit);
  ASSERT_EQ(run.What, Outcome::NotStarted) << "at " << limit << " KB the loader should fail: " << run.Shown;
  while (run.What == Outcome::NotStarted && limit < MostKb) run = At(limit += LoaderSearchStepKb);
  // Back to the first page at which the loader gets through.
  while (limit > LoaderSearchStartKb && At(limit - SweepStepKb).What != Outcome::NotStarted) limit -= SweepStepKb;
  int reports = 0, ranInARow = 0;
  for (; ranInARow < RunsPastTheLast203 && limit < MostKb; limit += SweepStepKb) {
    run = At(limit);
    SCOPED_TRACE(testing::Message() << limit << " KB");
    ASSERT_TRUE(run.What == Outcome::Report203 || run.What == Outcome::Ran) << run.Shown;
    reports += run.What == Outcome::Report203;
    ranInARow = run.What == Outcome::Ran ? ranInARow + 1 : 0;
  }
  EXPECT_GT(reports, 0) << "no limit left the program short of memory";
  EXPECT_EQ(ranInARow, RunsPastTheLast203) << "the program never ran, up to " << limit << " KB";
  std::printf("[ sweep ] %s: %d limits ended with the report, the program ran from %d KB\n", GetParam().Name,
              reports, limit - RunsPastTheLast203 * SweepStepKb);
}

INSTANTIATE_TEST_SUITE_P(Starts, ExhaustedMemory,
                         ::testing::Values(Mode{"FullScreen", {"/NS"}, true},
                                           Mode{"FullScreenWithSound", {"/MONO"}, true},
                                           Mode{"List", {"--list"}, false},
                                           Mode{"Sort", {"--sort", "name"}, false}),
                         [](const ::testing::TestParamInfo<Mode>& info) { return std::string(info.param.Name); });

}  // namespace
