// The whole program stopped from outside in every state it can be in: SIGTERM,
// SIGHUP, SIGINT and a hang-up of the terminal, while the list is shown, while the
// exit dialog is up, while a mouse button is held, and while a save of 999 entries is
// under way; and the terminal resized while an entry is carried. After each the
// directory file is the old one or the complete new one, never a mixture, no
// temporary file is left beside it, the terminal is given back, the exit code tells
// the signal, and the program never spins or wakes while it waits.
#include <signal.h>
#include <sys/resource.h>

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
  // Temporary files only under a name, as where the file system takes no nameless
  // one: the program runs in a mount namespace whose /proc is empty.
  bool Named = false;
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

// Brings the program started on a directory made for When to that state.
void ReachState(PtySession& session, State when) {
  PtySession* const s = &session;
  const auto waitFor = [s](const std::function<bool(const VtermScreen&)>& condition, const char* what) {
    ASSERT_TRUE(s->WaitFor(condition, 10s)) << what;
  };

  switch (when) {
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
}

// The directory a run that reaches When starts on: 30 entries in three known orders,
// or 999 for a save; bytes beyond the counted entries are copied into the backup and
// kept by the save, so a long tail keeps the backup copy going long enough to stop
// the program in the middle.
std::string DirectoryFor(State when) {
  std::string old = MakeDirectory(Saving(when) ? 999 : 30, !Saving(when));
  if (when == State::BackupUnderWay) old += std::string(48u << 20, '\x7E');
  return old;
}

class FaultMatrix : public ::testing::TestWithParam<FaultCase> {
 protected:
  std::string File() const { return dir_.File("TELIX.FON"); }
  testing_support::TempDir dir_;
};

TEST_P(FaultMatrix, StoppedCleanly) {
  const FaultCase& c = GetParam();
  const int count = Saving(c.When) ? 999 : 30;
  const std::string old = DirectoryFor(c.When);
  WriteFile(File(), old);

  PtyOptions options;
  options.Args = {"/NS"};
  std::unique_ptr<PtySession> s;
  if (c.Named) {
    if (geteuid() != 0) GTEST_SKIP() << "a mount namespace needs root";
    if (SanitizedBuild) GTEST_SKIP() << LeakCheckNeedsProc;
    options.Cwd = dir_.Path().string();
    options.Args = {"--mount", "sh", "-c", "mount -t tmpfs none /proc && exec \"$0\" /NS", Program};
    s = PtySession::Start("/usr/bin/unshare", options);
    ASSERT_TRUE(s && s->WaitFor([](const VtermScreen& v) { return CursorEntry(v) == 1 && v.ScreenContains("Exit"); }));
  } else {
    s = StartProgram(dir_.Path().string(), options);
  }
  ASSERT_TRUE(s);
  ReachState(*s, c.When);
  if (!Saving(c.When)) {
    const long wakeUps = s->WakeUps();
    const double cpu = IdleCpu(*s);
    EXPECT_LT(cpu, SpinLimitSeconds) << "the program spins while it waits";
    // It sleeps until input comes, a button held still included; once the carried
    // entry shows, it may end two waits at the next frame before it knows.
    EXPECT_LE(s->WakeUps() - wakeUps, 3) << "the program wakes while nothing happens";
    std::printf("[ idle ] %s: %.3f s CPU in 2 s\n", StateName(c.When).c_str(), cpu);
  }
  // Stopped once the backup's new file is open.
  if (c.When == State::BackupUnderWay) WaitForBackupCopy(*s, dir_.Path().string());
  if (c.Named) {
    const std::set<std::string> names = DirectoryNames(dir_.Path().string());
    EXPECT_TRUE(std::any_of(names.begin(), names.end(),
                            [](const std::string& name) { return name.rfind(".TELIX.BAK.dialshift-", 0) == 0; }))
        << "the backup's new file has a name";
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
  cases.push_back({State::BackupUnderWay, SIGTERM, true});
  return cases;
}

std::string CaseName(const FaultCase& c) { return StateName(c.When) + SignalName(c.Signal) + (c.Named ? "Named" : ""); }
void PrintTo(const FaultCase& c, std::ostream* out) { *out << CaseName(c); }

INSTANTIATE_TEST_SUITE_P(Faults, FaultMatrix, ::testing::ValuesIn(FaultCases()),
                         [](const ::testing::TestParamInfo<FaultCase>& info) { return CaseName(info.param); });

// A job-control stop from outside (SIGTSTP as a shell's Ctrl+Z sends it, SIGTTIN and
// SIGTTOU as the kernel sends them to a background job) in each state: while stopped
// the terminal is the shell's again, as at the end; after SIGCONT the program has it
// back in raw mode, paints its whole screen again and reads the next key at once; a
// save goes on and ends with the complete new file.
struct JobStopCase {
  State When;
  int Signal;
};

class JobControl : public ::testing::TestWithParam<JobStopCase> {
 protected:
  testing_support::TempDir dir_;
};

TEST_P(JobControl, StopGivesTheTerminalBackAndContinueTakesItAgain) {
  const JobStopCase& c = GetParam();
  const std::string old = DirectoryFor(c.When);
  WriteFile(dir_.File("TELIX.FON"), old);
  PtyOptions options;
  options.Args = {"/NS"};
  options.ShellScreen = testing_support::ShellLines;
  auto s = StartProgram(dir_.Path().string(), options);
  ASSERT_TRUE(s);
  ReachState(*s, c.When);
  if (c.When == State::BackupUnderWay) WaitForBackupCopy(*s, dir_.Path().string());

  // The state's own screen, as it must be painted again after the continue.
  std::function<bool(const VtermScreen&)> repainted = [](const VtermScreen& v) {
    return CursorEntry(v) == 1 && v.ScreenContains("Exit");
  };
  if (c.When == State::ExitDialog)
    repainted = [](const VtermScreen& v) { return v.ScreenContains("You are about to exit"); };
  if (c.When == State::MouseHeld)
    repainted = [](const VtermScreen& v) { return CursorEntry(v) == 3 && CarryMarkerShown(v); };

  s->Signal(c.Signal);
  ASSERT_TRUE(s->WaitStopped(true)) << "the program did not stop";
  ASSERT_TRUE(s->WaitFor([](const VtermScreen& v) { return !v.AltScreen(); }));
  testing_support::ExpectGivenBack(*s, "");
  if (c.When == State::BackupUnderWay) {
    EXPECT_TRUE(ReadFile(dir_.File("TELIX.FON")) == old) << "changed while stopped";
  }

  s->Signal(SIGCONT);
  ASSERT_TRUE(s->WaitStopped(false));
  if (c.When == State::BackupUnderWay) {
    ASSERT_EQ(s->WaitForExit(20s), 0) << "the save did not go on";
    const std::string now = ReadFile(dir_.File("TELIX.FON"));
    EXPECT_NE(now, old.substr(0, now.size())) << "the new order was not saved";
    ExpectOldOrCompleteNew(now, old, 999);
    EXPECT_TRUE(ReadFile(dir_.File("TELIX.BAK")) == old) << "a broken backup";
    testing_support::ExpectGivenBack(*s, "Thanks for using the Dialshift from Quillbyte!");
    return;
  }
  ASSERT_TRUE(s->WaitFor([&](const VtermScreen& v) { return v.AltScreen() && repainted(v); }))
      << "the screen was not painted again";
  EXPECT_TRUE(PtySession::RawMode(s->Settings()));
  EXPECT_EQ(s->Screen().MouseMode(), 2) << "mouse reports asked for again";

  // The next key acts at once.
  switch (c.When) {
    case State::ExitDialog:
      s->Send("a");  // Abort
      EXPECT_TRUE(s->WaitFor([](const VtermScreen& v) { return !v.ScreenContains("You are about to exit"); }));
      break;
    case State::MouseHeld:
      s->Send("\x1b[<0;20;8m");
      EXPECT_TRUE(s->WaitFor([](const VtermScreen& v) { return CursorEntry(v) == 3 && !CarryMarkerShown(v); }));
      break;
    default:
      s->Send("\x1b[B");
      EXPECT_TRUE(s->WaitFor([](const VtermScreen& v) { return CursorEntry(v) == 2; }));
      break;
  }
  EXPECT_LT(IdleCpu(*s), SpinLimitSeconds) << "the program spins after the continue";
  s->Send("\x1b");
  ASSERT_TRUE(s->WaitForText("You are about to exit"));
  s->Send("q");
  EXPECT_EQ(s->WaitForExit(10s), 0);
  testing_support::ExpectGivenBack(*s, "Thanks for using the Dialshift from Quillbyte!");
  EXPECT_TRUE(ReadFile(dir_.File("TELIX.FON")) == old);
}

std::string JobSignalName(int sig) {
  switch (sig) {
    case SIGTSTP: return "Sigtstp";
    case SIGTTIN: return "Sigttin";
    default: return "Sigttou";
  }
}

INSTANTIATE_TEST_SUITE_P(Stops, JobControl,
                         ::testing::Values(JobStopCase{State::ListShown, SIGTSTP}, JobStopCase{State::ListShown, SIGTTIN},
                                           JobStopCase{State::ListShown, SIGTTOU}, JobStopCase{State::ExitDialog, SIGTSTP},
                                           JobStopCase{State::MouseHeld, SIGTSTP},
                                           JobStopCase{State::BackupUnderWay, SIGTSTP}),
                         [](const ::testing::TestParamInfo<JobStopCase>& info) {
                           return StateName(info.param.When) + JobSignalName(info.param.Signal);
                         });

// The same under a real job-control shell: bash stops the program and reports it,
// fg brings it back; bg lets it go on in the background, where it stops itself
// again (as SIGTTOU would: it wants the terminal) until fg.
TEST(JobControlShell, StoppedReportedByTheShellAndBroughtBackWithFgAndBg) {
  if (access("/bin/bash", X_OK) != 0) GTEST_SKIP() << "no bash";
  testing_support::TempDir dir;
  const std::string old = MakeDirectory(30, true);
  WriteFile(dir.File("TELIX.FON"), old);
  PtyOptions options;
  options.Args = {"--norc", "--noprofile", "-i"};
  options.Cwd = dir.Path().string();
  options.Env["PS1"] = "$ ";
  options.Env["HISTFILE"] = "/dev/null";
  auto s = PtySession::Start("/bin/bash", options);
  ASSERT_TRUE(s);
  ASSERT_TRUE(s->WaitForText("$ "));
  s->Send(Program + " /NS\r");
  ASSERT_TRUE(s->WaitFor([](const VtermScreen& v) { return CursorEntry(v) == 1 && v.ScreenContains("Exit"); }));

  // The program is the shell's child.
  std::string children;
  std::ifstream(("/proc/" + std::to_string(s->Pid()) + "/task/" + std::to_string(s->Pid()) + "/children").c_str()) >>
      children;
  const pid_t program = static_cast<pid_t>(std::stol(children));
  const auto backOnItsScreen = [](const VtermScreen& v) {
    return v.AltScreen() && CursorEntry(v) >= 1 && v.ScreenContains("Exit");
  };

  kill(program, SIGTSTP);
  ASSERT_TRUE(s->WaitFor([](const VtermScreen& v) { return !v.AltScreen() && v.ScreenContains("Stopped"); }))
      << "the shell did not report the stop";
  EXPECT_EQ(s->Screen().MouseMode(), 0);
  EXPECT_TRUE(s->Screen().CursorVisible());
  EXPECT_TRUE(s->Screen().ScreenContains(Program + " /NS")) << "the shell's screen, as it was";
  s->Send("fg\r");
  ASSERT_TRUE(s->WaitFor(backOnItsScreen)) << "not painted again after fg";
  s->Send("\x1b[B");
  EXPECT_TRUE(s->WaitFor([](const VtermScreen& v) { return CursorEntry(v) == 2; })) << "no key read after fg";

  kill(program, SIGTSTP);
  ASSERT_TRUE(s->WaitFor([](const VtermScreen& v) { return !v.AltScreen() && v.ScreenContains("$ "); }));
  ASSERT_TRUE(WaitIdle(*s));
  s->Send("bg\r");
  ASSERT_TRUE(s->WaitForText("/NS &")) << "bg did not continue it";
  // bash tells a job's change at its next prompt.
  ASSERT_TRUE(s->WaitFor([program](const VtermScreen&) {
    std::ifstream stat("/proc/" + std::to_string(program) + "/stat");
    std::string all((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    return all.find(") T") != std::string::npos;
  })) << "the program went on in the background";
  s->Send("jobs\r");
  const auto jobsSaysStopped = [](const VtermScreen& v) {
    for (int row = 1; row < v.Rows(); ++row)
      if (v.RowText(row).rfind("$ jobs", 0) == 0) return v.RowText(row + 1).find("Stopped") != std::string::npos;
    return false;
  };
  ASSERT_TRUE(s->WaitFor(jobsSaysStopped)) << [&] {
    std::string rows;
    for (int r = 1; r <= 25; ++r) rows += s->Screen().RowText(r) + "\n";
    return rows;
  }();
  EXPECT_FALSE(s->Screen().AltScreen());
  s->Send("fg\r");
  ASSERT_TRUE(s->WaitFor(backOnItsScreen));
  s->Send("\x1b[A");
  EXPECT_TRUE(s->WaitFor([](const VtermScreen& v) { return CursorEntry(v) == 1; }));

  s->Send("\x1b");
  ASSERT_TRUE(s->WaitForText("You are about to exit"));
  s->Send("q");
  EXPECT_TRUE(s->WaitFor([](const VtermScreen& v) {
    return !v.AltScreen() && v.ScreenContains("Thanks for using the Dialshift from Quillbyte!");
  }));
  s->Send("exit\r");
  EXPECT_EQ(s->WaitForExit(), 0);
  EXPECT_TRUE(ReadFile(dir.File("TELIX.FON")) == old);
}

// The run-time errors of a save, each through a failure made outside the program:
// access denied (5: the directory file turned into a directory), a short write (101:
// a file-size limit), the heap exhausted (203: no more address space). Each ends with
// its code, the shell's screen back, the report below it and the cursor shown.
enum class Injected { AccessDenied, ShortWrite, HeapExhausted };

std::string InjectedName(Injected fault) {
  switch (fault) {
    case Injected::AccessDenied: return "AccessDenied5";
    case Injected::ShortWrite: return "ShortWrite101";
    default: return "HeapExhausted203";
  }
}
void PrintTo(Injected fault, std::ostream* out) { *out << InjectedName(fault); }
void PrintTo(const JobStopCase& c, std::ostream* out) { *out << StateName(c.When) << " " << c.Signal; }

class RunTimeErrors : public ::testing::TestWithParam<Injected> {
 protected:
  testing_support::TempDir dir_;
};

long VmSizeKiB(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmSize:", 0) == 0) return std::stol(line.substr(7));
  return -1;
}

TEST_P(RunTimeErrors, EndWithTheirCodeAndTheCursorShown) {
  const Injected fault = GetParam();
#if defined(__SANITIZE_ADDRESS__)
  if (fault == Injected::HeapExhausted) GTEST_SKIP() << "the sanitizer's allocator reserves its memory up front";
#endif
  const int count = fault == Injected::HeapExhausted ? 999 : 30;
  WriteFile(dir_.File("TELIX.FON"), MakeDirectory(count, true));
  PtyOptions options;
  options.Args = {"/NS"};
  options.ShellScreen = testing_support::ShellLines;
  if (fault == Injected::ShortWrite) options.FileSizeLimit = 1024;
  auto s = StartProgram(dir_.Path().string(), options);
  ASSERT_TRUE(s);
  const std::string path = (std::filesystem::canonical(dir_.Path()) / "TELIX.FON").string();
  std::string report;
  switch (fault) {
    case Injected::AccessDenied:
      std::filesystem::remove(path);
      std::filesystem::create_directory(path);
      WriteFile(path + "/inside", "x");
      report = "Runtime error 5 writing " + path + ": access denied.";
      break;
    case Injected::ShortWrite:
      report = "Runtime error 101 writing " + path + ": fewer bytes were written than asked (disk full?).";
      break;
    case Injected::HeapExhausted: {
      // From now on the program's address space cannot grow.
      const rlim_t now = static_cast<rlim_t>(VmSizeKiB(s->Pid())) * 1024;
      const rlimit limit{now, now};
      ASSERT_EQ(prlimit(s->Pid(), RLIMIT_AS, &limit, nullptr), 0);
      report = "Runtime error 203";
      break;
    }
  }
  s->Send("\x1b");
  ASSERT_TRUE(s->WaitForText("You are about to exit"));
  s->Send("s");
  if (fault == Injected::AccessDenied) {
    // Another file under the name is a change made by another program, and of a
    // directory there is no backup: saved anyway, as asked.
    ASSERT_TRUE(s->WaitForText("has been changed by another program"));
    s->Send("s");
  }
  if (fault != Injected::HeapExhausted) {
    // The backup copy is cut short too: saved without one, as asked.
    ASSERT_TRUE(s->WaitForText("Could not create backup file"));
    s->Send("s");
  }
  const auto code = s->WaitForExit(20s);
  ASSERT_TRUE(code);
  EXPECT_EQ(*code, fault == Injected::AccessDenied ? 5 : fault == Injected::ShortWrite ? 101 : 203);
  testing_support::ExpectGivenBack(*s, report);
}

INSTANTIATE_TEST_SUITE_P(Saves, RunTimeErrors,
                         ::testing::Values(Injected::AccessDenied, Injected::ShortWrite, Injected::HeapExhausted),
                         [](const ::testing::TestParamInfo<Injected>& info) { return InjectedName(info.param); });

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
  EXPECT_TRUE(s->WaitForText("needs 80 x 24"));
  EXPECT_LT(IdleCpu(*s), SpinLimitSeconds) << "the program spins while the terminal is too small";
  s->Resize(25, 80);
  EXPECT_TRUE(s->WaitFor([](const VtermScreen& v) {
    return !v.ScreenContains("needs 80 x 24") && CursorEntry(v) == 3 && CarryMarkerShown(v) &&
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
