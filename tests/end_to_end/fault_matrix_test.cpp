// The whole program stopped from outside in every state it can be in: SIGTERM,
// SIGHUP, SIGINT and a hang-up of the terminal, while the list is shown, while the
// exit dialog is up, while a mouse button is held, and while a save of 999 entries is
// under way; and the terminal resized while an entry is carried. After each the
// directory file is the old one or the complete new one, never a mixture, no
// temporary file is left beside it, the terminal is given back, the exit code tells
// the signal, and the program never spins while it waits.
#include <signal.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "end_to_end/program_run.h"

namespace {

using namespace program_run;
using namespace std::chrono_literals;

using editor::EntrySize;
using editor::HeaderSize;
constexpr double SpinLimitSeconds = 0.2;

enum class State { ListShown, ExitDialog, MouseHeld, SaveJustStarted, BackupUnderWay };
constexpr int HangUp = 0;  // the way out that is no signal: the terminal hangs up

struct FaultCase {
  State When;
  int Signal;  // or HangUp
};

std::string StateName(State s) {
  switch (s) {
    case State::ListShown: return "ListShown";
    case State::ExitDialog: return "ExitDialog";
    case State::MouseHeld: return "MouseHeld";
    case State::SaveJustStarted: return "SaveJustStarted";
    case State::BackupUnderWay: return "BackupUnderWay";
  }
  return "";
}

std::string SignalName(int sig) {
  switch (sig) {
    case SIGTERM: return "Sigterm";
    case SIGHUP: return "Sighup";
    case SIGINT: return "Sigint";
    default: return "HangUp";
  }
}

bool Saving(State s) { return s == State::SaveJustStarted || s == State::BackupUnderWay; }

// The records of a directory file, sorted: two files hold the same entries when
// these are equal.
std::vector<std::string> SortedRecords(const std::string& file, int count) {
  std::vector<std::string> records;
  for (int k = 0; k < count; ++k) records.push_back(file.substr(HeaderSize + EntrySize * k, EntrySize));
  std::sort(records.begin(), records.end());
  return records;
}

// The directory file after the program ended: the old bytes, or the old header, a
// permutation of the old records and the old bytes after them.
void ExpectOldOrCompleteNew(const std::string& now, const std::string& old, int count) {
  if (now == old) return;
  const std::size_t counted = HeaderSize + EntrySize * static_cast<std::size_t>(count);
  ASSERT_EQ(now.size(), old.size()) << "neither the old file nor a complete new one";
  EXPECT_EQ(now.substr(0, HeaderSize), old.substr(0, HeaderSize));
  EXPECT_EQ(SortedRecords(now, count), SortedRecords(old, count)) << "the records are not the old ones";
  EXPECT_TRUE(now.substr(counted) == old.substr(counted)) << "the bytes after the entries changed";
}

// Whether the program holds a file open in Dir other than Kept: a new file being
// written there, with a name or none (a nameless one shows as "Dir/#inode (deleted)").
bool WritesANewFileIn(pid_t pid, const std::string& dir, const std::string& kept) {
  const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
  std::error_code error;
  for (const auto& fd : std::filesystem::directory_iterator(fds, error)) {
    const std::string target = std::filesystem::read_symlink(fd.path(), error).string();
    if (!error && target.rfind(dir + "/", 0) == 0 && target != kept) return true;
  }
  return false;
}

class FaultMatrix : public ::testing::TestWithParam<FaultCase> {
 protected:
  std::string File() const { return dir_.File("TELIX.FON"); }
  testing_support::TempDir dir_;
};

TEST_P(FaultMatrix, StoppedCleanly) {
  const FaultCase& c = GetParam();
  const int count = Saving(c.When) ? 999 : 30;
  std::string old = MakeDirectory(count, !Saving(c.When));
  // Bytes beyond the counted entries are copied into the backup and kept by the save:
  // a long tail keeps the backup copy going long enough to stop the program in the
  // middle.
  if (c.When == State::BackupUnderWay) old += std::string(48u << 20, '\x7E');
  WriteFile(File(), old);

  PtyOptions options;
  options.Args = {"/NS"};
  auto s = StartProgram(dir_.Path().string(), options);
  ASSERT_TRUE(s);
  const auto waitFor = [&s](const std::function<bool(const VtermScreen&)>& condition, const char* what) {
    ASSERT_TRUE(s->WaitFor(condition, 10s)) << what;
  };

  switch (c.When) {
    case State::ListShown:
      break;
    case State::ExitDialog:
      s->Send("\x1b");
      waitFor([](const VtermScreen& v) { return v.ScreenContains("You are about to exit"); }, "exit dialog");
      break;
    case State::MouseHeld:
      s->Send("\x1b[<0;20;8M");  // pressed on the third row, never released
      waitFor([](const VtermScreen& v) { return CursorEntry(v) == 3 && CarryMarkerShown(v); }, "carried");
      break;
    case State::SaveJustStarted:
    case State::BackupUnderWay:
      // Entry 1 carried to the end, so the new file differs from the old one.
      s->Send("\r");
      waitFor([](const VtermScreen& v) { return CarryMarkerShown(v); }, "picked up");
      s->Send("\x1b[1;5F");
      waitFor([](const VtermScreen& v) { return CursorEntry(v) == 999; }, "carried to the end");
      s->Send("\x1b");
      waitFor([](const VtermScreen& v) { return v.ScreenContains("You are about to exit"); }, "exit dialog");
      s->Send("s");
      break;
  }

  if (!Saving(c.When)) {
    const double cpu = IdleCpu(*s);
    EXPECT_LT(cpu, SpinLimitSeconds) << "the program spins while it waits";
    std::printf("[ idle ] %s: %.3f s CPU in 2 s\n", StateName(c.When).c_str(), cpu);
  }
  if (c.When == State::BackupUnderWay) {
    // Stopped once the backup's new file is open.
    const auto until = std::chrono::steady_clock::now() + 10s;
    bool copying = false;
    while (!copying && std::chrono::steady_clock::now() < until) {
      copying = WritesANewFileIn(s->Pid(), std::filesystem::canonical(dir_.Path()).string(), File());
      if (!copying) std::this_thread::sleep_for(1ms);
    }
    EXPECT_TRUE(copying) << "the backup copy was not seen";
  }

  if (c.Signal == HangUp) s->HangUp();
  else s->Signal(c.Signal);
  const auto code = s->WaitForExit(20s);
  ASSERT_TRUE(code) << "the program did not end";
  const int byStop = 128 + (c.Signal == HangUp ? SIGHUP : c.Signal);
  if (c.When == State::SaveJustStarted) {
    EXPECT_TRUE(*code == byStop || *code == 0) << *code;
  } else {
    EXPECT_EQ(*code, byStop);
  }
  EXPECT_FALSE(s->KilledBySignal()) << "it ended itself, after giving the terminal back";
  if (c.Signal != HangUp) {
    EXPECT_TRUE(PtySession::SameSettings(s->Settings(), s->InitialSettings()));
    EXPECT_EQ(s->Screen().MouseMode(), 0);
  }

  const std::string now = ReadFile(File());
  if (Saving(c.When)) ExpectOldOrCompleteNew(now, old, count);
  else EXPECT_EQ(now, old);
  std::set<std::string> left = DirectoryNames(dir_.Path().string());
  left.erase("TELIX.FON");
  if (left.erase("TELIX.BAK")) {
    EXPECT_TRUE(ReadFile(dir_.File("TELIX.BAK")) == old) << "a broken backup";
  }
  EXPECT_TRUE(left.empty()) << "left in the directory: " << *left.begin();
}

std::vector<FaultCase> FaultCases() {
  std::vector<FaultCase> cases;
  for (State when : {State::ListShown, State::ExitDialog, State::MouseHeld, State::SaveJustStarted,
                     State::BackupUnderWay})
    for (int sig : {SIGTERM, SIGHUP, SIGINT, HangUp}) cases.push_back({when, sig});
  return cases;
}

void PrintTo(const FaultCase& c, std::ostream* out) { *out << StateName(c.When) << SignalName(c.Signal); }

INSTANTIATE_TEST_SUITE_P(Faults, FaultMatrix, ::testing::ValuesIn(FaultCases()),
                         [](const ::testing::TestParamInfo<FaultCase>& info) {
                           return StateName(info.param.When) + SignalName(info.param.Signal);
                         });

// A resize to 60 x 20 and back while an entry is carried: the notice shows, then the
// screen is painted again with the entry still carried where it was, and it can be
// dropped and saved there.
TEST(FaultMatrixResize, CarriedEntrySurvivesAResize) {
  testing_support::TempDir dir;
  const std::string old = MakeDirectory(30, true);
  WriteFile(dir.File("TELIX.FON"), old);
  PtyOptions options;
  options.Args = {"/NS"};
  auto s = StartProgram(dir.Path().string(), options);
  ASSERT_TRUE(s);
  s->Send("\r");
  ASSERT_TRUE(s->WaitFor([](const VtermScreen& v) { return CarryMarkerShown(v); }));
  for (int cursor : {2, 3}) {
    s->Send("\x1b[B");
    ASSERT_TRUE(s->WaitFor([cursor](const VtermScreen& v) { return CursorEntry(v) == cursor; }));
  }
  s->Resize(20, 60);
  EXPECT_TRUE(s->WaitForText("needs 80 x 25"));
  EXPECT_LT(IdleCpu(*s), SpinLimitSeconds) << "the program spins while the terminal is too small";
  s->Resize(25, 80);
  EXPECT_TRUE(s->WaitFor([](const VtermScreen& v) {
    return !v.ScreenContains("needs 80 x 25") && CursorEntry(v) == 3 && CarryMarkerShown(v) &&
           NameAt(v, 8) == "Board 07" && v.ScreenContains("Exit");
  })) << "the screen was not painted again with the entry carried";

  s->Send("\r");
  ASSERT_TRUE(s->WaitFor([](const VtermScreen& v) { return !CarryMarkerShown(v); }));
  s->Send("\x1b");
  ASSERT_TRUE(s->WaitForText("You are about to exit"));
  s->Send("s");
  EXPECT_EQ(s->WaitForExit(10s), 0);
  EXPECT_TRUE(PtySession::SameSettings(s->Settings(), s->InitialSettings()));

  // Entry 1 now at place 3, entries 2 and 3 one place up, the rest where they were.
  std::string expected = old.substr(0, HeaderSize);
  for (int k : {2, 3, 1}) expected += old.substr(HeaderSize + EntrySize * (k - 1), EntrySize);
  expected += old.substr(HeaderSize + EntrySize * 3);
  EXPECT_TRUE(ReadFile(dir.File("TELIX.FON")) == expected);
  EXPECT_TRUE(ReadFile(dir.File("TELIX.BAK")) == old);
  EXPECT_EQ(DirectoryNames(dir.Path().string()), (std::set<std::string>{"TELIX.FON", "TELIX.BAK"}));
}

}  // namespace
