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
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <optional>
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
      s->Type("\x1b");
      waitFor([](const VtermScreen& v) { return v.ScreenContains("You are about to exit"); }, "exit dialog");
      break;
    case State::MouseHeld:
      s->Type("\x1b[<0;20;8M");  // pressed on the third row, never released
      waitFor([](const VtermScreen& v) { return CursorEntry(v) == 3 && CarryMarkerShown(v); }, "carried");
      break;
    case State::SaveJustStarted:
    case State::BackupUnderWay:
      // Entry 1 carried to the end, so the new file differs from the old one.
      s->Type("\r");
      waitFor([](const VtermScreen& v) { return CarryMarkerShown(v); }, "picked up");
      s->Type("\x1b[1;5F");
      waitFor([](const VtermScreen& v) { return CursorEntry(v) == 999; }, "carried to the end");
      s->Type("\x1b");
      waitFor([](const VtermScreen& v) { return v.ScreenContains("You are about to exit"); }, "exit dialog");
      s->Type("s");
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
  std::string command = Program;
  if (c.Named) {
    if (geteuid() != 0) GTEST_SKIP() << "a mount namespace needs root";
    if (SanitizedBuild) GTEST_SKIP() << LeakCheckNeedsProc;
    options.Args = {"--mount", "sh", "-c", "mount -t tmpfs none /proc && exec \"$0\" /NS", Program};
    command = "/usr/bin/unshare";
  }
  auto s = StartProgram(dir_.Path().string(), options, command);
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
// save goes on and ends with the complete new file. Ctrl+Z typed (byte 26, which raw
// mode reads as a byte) stops the program the same way, during a backup once the
// block under way is written.
constexpr int CtrlZ = 0;  // the stop typed, not sent as a signal

struct JobStopCase {
  State When;
  int Signal;  // or CtrlZ
  int Stops = 1;  // stopped and continued this many times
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

  for (int stop = 1; stop <= c.Stops; ++stop) {
    SCOPED_TRACE(testing::Message() << "stop " << stop);
    if (stop > 1) {
      ASSERT_TRUE(s->WaitFor([&](const VtermScreen& v) { return v.AltScreen() && repainted(v); }))
          << "the screen was not painted again";
    }
    if (c.Signal == CtrlZ) s->Send("\x1a");
    else s->Signal(c.Signal);
    ASSERT_TRUE(s->WaitStopped(true)) << "the program did not stop";
    ASSERT_TRUE(s->WaitFor([](const VtermScreen& v) { return !v.AltScreen(); }));
    testing_support::ExpectGivenBack(*s, "");
    if (c.When == State::BackupUnderWay) {
      EXPECT_TRUE(ReadFile(dir_.File("TELIX.FON")) == old) << "changed while stopped";
    }

    s->Signal(SIGCONT);
    ASSERT_TRUE(s->WaitStopped(false));
  }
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
      s->Type("a");  // Abort
      EXPECT_TRUE(s->WaitFor([](const VtermScreen& v) { return !v.ScreenContains("You are about to exit"); }));
      break;
    case State::MouseHeld:
      s->Type("\x1b[<0;20;8m");
      EXPECT_TRUE(s->WaitFor([](const VtermScreen& v) { return CursorEntry(v) == 3 && !CarryMarkerShown(v); }));
      break;
    default:
      s->Type("\x1b[B");
      EXPECT_TRUE(s->WaitFor([](const VtermScreen& v) { return CursorEntry(v) == 2; }));
      break;
  }
  EXPECT_LT(IdleCpu(*s), SpinLimitSeconds) << "the program spins after the continue";
  s->Type("\x1b");
  ASSERT_TRUE(s->WaitForText("You are about to exit"));
  s->Type("q");
  EXPECT_EQ(s->WaitForExit(10s), 0);
  testing_support::ExpectGivenBack(*s, "Thanks for using the Dialshift from Quillbyte!");
  EXPECT_TRUE(ReadFile(dir_.File("TELIX.FON")) == old);
}

std::string JobSignalName(int sig) {
  switch (sig) {
    case SIGTSTP: return "Sigtstp";
    case SIGTTIN: return "Sigttin";
    case CtrlZ: return "CtrlZ";
    default: return "Sigttou";
  }
}

INSTANTIATE_TEST_SUITE_P(Stops, JobControl,
                         ::testing::Values(JobStopCase{State::ListShown, SIGTSTP}, JobStopCase{State::ListShown, SIGTTIN},
                                           JobStopCase{State::ListShown, SIGTTOU}, JobStopCase{State::ListShown, SIGTSTP, 2},
                                           JobStopCase{State::ExitDialog, SIGTSTP},
                                           JobStopCase{State::MouseHeld, SIGTSTP},
                                           JobStopCase{State::BackupUnderWay, SIGTSTP},
                                           JobStopCase{State::ListShown, CtrlZ},
                                           JobStopCase{State::BackupUnderWay, CtrlZ}),
                         [](const ::testing::TestParamInfo<JobStopCase>& info) {
                           return StateName(info.param.When) + JobSignalName(info.param.Signal) +
                                  (info.param.Stops > 1 ? "Twice" : "");
                         });

// The state letter of a process as the kernel gives it in /proc/PID/stat ('T'
// stopped), or 0 once it is gone.
char ProcessState(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  const std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto close = stat.rfind(')');
  return close != std::string::npos && close + 2 < stat.size() ? stat[close + 2] : '\0';
}

// How often a process has gone to sleep, or stopped, so far.
long VoluntarySwitches(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind("voluntary_ctxt_switches:", 0) == 0) return std::stol(line.substr(24));
  return -1;
}

// The shell reads its next command: its prompt "$ " alone on the cursor's row, the
// cursor after it, on the shell's screen.
bool AtPrompt(const VtermScreen& v) {
  if (v.AltScreen() || v.CursorCol() != 3) return false;
  const std::string row = v.RowText(v.CursorRow());
  return row.rfind("$ ", 0) == 0 && row.find_first_not_of(' ', 2) == std::string::npos;
}

// The rows below the one that starts with "$ " Command, down to the cursor's, each
// without its trailing blanks.
std::vector<std::string> RowsAfterCommand(const VtermScreen& v, const std::string& command) {
  std::vector<std::string> rows;
  for (int row = v.CursorRow() - 1; row >= 1; --row) {
    const std::string text = v.RowText(row);
    if (text.rfind("$ " + command, 0) == 0) return rows;
    rows.insert(rows.begin(), text.substr(0, text.find_last_not_of(' ') + 1));
  }
  return {};
}

// An interactive bash in a directory of 30 entries, and the program started from
// it, its list shown and waiting for a key. Each step is awaited by what shows: the
// screen, the program's announcement that it waits for input, the process state;
// never by the shell's or the kernel's words.
class ProgramUnderBash {
 public:
  explicit ProgramUnderBash(const testing_support::TempDir& dir) {
    PtyOptions options;
    options.Args = {"--norc", "--noprofile", "-i"};
    options.Cwd = dir.Path().string();
    options.Env["PS1"] = "$ ";
    options.Env["HISTFILE"] = "/dev/null";
    s_ = PtySession::Start("/bin/bash", options);
    if (!s_ || !s_->WaitFor(AtPrompt, Patience)) return;
    s_->Send(Program + " /NS\r");
    if (!BackOnItsScreen(0)) return;
    // The program is the shell's child.
    std::string children;
    std::ifstream(("/proc/" + std::to_string(s_->Pid()) + "/task/" + std::to_string(s_->Pid()) + "/children").c_str()) >>
        children;
    if (!children.empty()) program_ = static_cast<pid_t>(std::stol(children));
  }

  bool Started() const { return program_ > 0; }
  PtySession& Session() { return *s_; }
  pid_t ProgramPid() const { return program_; }

  // The program has its screen again and waits for a key: announced since MarksBefore.
  bool BackOnItsScreen(long marksBefore) {
    return s_->WaitFor([&](const VtermScreen& v) {
      return v.AltScreen() && CursorEntry(v) >= 1 && v.ScreenContains("Exit") && s_->IdleMarks() > marksBefore;
    }, Patience);
  }
  bool StoppedAtThePrompt() {
    return s_->WaitFor([this](const VtermScreen& v) { return AtPrompt(v) && ProcessState(program_) == 'T'; },
                       Patience);
  }
  // A key for the program goes once it has read the ones before and waits again (it
  // drops keys typed while it is busy); what is typed at the shell it never reads.
  void TypeAtTheProgram(const std::string& keys) {
    EXPECT_TRUE(s_->WaitFor([&](const VtermScreen&) {
      return s_->IdleMarks() > marksAtItsLastKey_ && s_->InputReadByLastIdleMark() == typedAtTheProgram_;
    }, Patience)) << "the program did not wait for a key";
    marksAtItsLastKey_ = s_->IdleMarks();
    s_->Send(keys);
    typedAtTheProgram_ += keys.size();
  }
  // fg at the prompt: the program back on its screen, waiting for a key.
  bool Foreground() {
    const long marks = s_->IdleMarks();
    s_->Send("fg\r");
    return BackOnItsScreen(marks);
  }
  // Esc, Quit without saving, the farewell on the shell's screen, and the shell's end.
  void QuitAndExit() {
    TypeAtTheProgram("\x1b");
    ASSERT_TRUE(s_->WaitForText("You are about to exit", Patience));
    TypeAtTheProgram("q");
    EXPECT_TRUE(s_->WaitFor([](const VtermScreen& v) {
      return !v.AltScreen() && v.ScreenContains("Thanks for using the Dialshift from Quillbyte!") && AtPrompt(v);
    }, Patience));
    s_->Send("exit\r");
    EXPECT_EQ(s_->WaitForExit(Patience), 0);
  }

 private:
  std::unique_ptr<PtySession> s_;
  pid_t program_ = 0;
  std::uint64_t typedAtTheProgram_ = 0;
  long marksAtItsLastKey_ = 0;
};

// The program started from a real job-control shell in a directory of 30 entries,
// which it leaves as they were.
class JobControlShell : public ::testing::Test {
 protected:
  void SetUp() override {
    if (access("/bin/bash", X_OK) != 0) {
      GTEST_SKIP() << "no bash";
    }
    WriteFile(dir_.File("TELIX.FON"), old_);
    bash_.emplace(dir_);
    ASSERT_TRUE(bash_->Started()) << "the program did not start";
  }
  void TearDown() override {
    if (bash_) {
      EXPECT_TRUE(ReadFile(dir_.File("TELIX.FON")) == old_);
    }
  }

  testing_support::TempDir dir_;
  const std::string old_ = MakeDirectory(30, true);
  std::optional<ProgramUnderBash> bash_;
};

// Bash stops the program and gives its prompt back, fg brings it back; bg lets it
// go on in the background, where it stops itself again (as SIGTTOU would: it wants
// the terminal) until fg.
TEST_F(JobControlShell, StoppedReportedByTheShellAndBroughtBackWithFgAndBg) {
  ProgramUnderBash& bash = *bash_;
  PtySession& s = bash.Session();
  const pid_t program = bash.ProgramPid();

  kill(program, SIGTSTP);
  ASSERT_TRUE(bash.StoppedAtThePrompt()) << "the shell did not take the terminal back";
  EXPECT_EQ(s.Screen().MouseMode(), 0);
  EXPECT_TRUE(s.Screen().CursorVisible());
  EXPECT_TRUE(s.Screen().ScreenContains(Program + " /NS")) << "the shell's screen, as it was";
  ASSERT_TRUE(bash.Foreground()) << "not painted again after fg";
  bash.TypeAtTheProgram("\x1b[B");
  EXPECT_TRUE(s.WaitFor([](const VtermScreen& v) { return CursorEntry(v) == 2; }, Patience)) << "no key read after fg";

  kill(program, SIGTSTP);
  ASSERT_TRUE(bash.StoppedAtThePrompt());
  // Once it has run again and stopped once more, it stopped itself in the background.
  const long switches = VoluntarySwitches(program);
  s.Send("bg\r");
  ASSERT_TRUE(s.WaitFor([&](const VtermScreen& v) {
    return AtPrompt(v) && ProcessState(program) == 'T' && VoluntarySwitches(program) > switches;
  }, Patience)) << "the program did not stop again in the background";
  // The shell counts it among its stopped jobs (jobs -ps: their process ids).
  s.Send("jobs -ps\r");
  const auto listed = [program](const VtermScreen& v) {
    const std::vector<std::string> rows = RowsAfterCommand(v, "jobs -ps");
    return AtPrompt(v) && !rows.empty() && rows.front() == std::to_string(program);
  };
  ASSERT_TRUE(s.WaitFor(listed, Patience))
      << [&] {
           std::string rows;
           for (int r = 1; r <= 25; ++r) rows += s.Screen().RowText(r) + "\n";
           return rows;
         }();
  EXPECT_FALSE(s.Screen().AltScreen());
  ASSERT_TRUE(bash.Foreground());
  bash.TypeAtTheProgram("\x1b[A");
  EXPECT_TRUE(s.WaitFor([](const VtermScreen& v) { return CursorEntry(v) == 1; }, Patience));

  bash.QuitAndExit();
}

// Ctrl+Z typed: the program stops and the shell takes the terminal back; fg brings
// the program back on its screen.
TEST_F(JobControlShell, CtrlZStopsAndFgBringsItBack) {
  ProgramUnderBash& bash = *bash_;
  PtySession& s = bash.Session();

  bash.TypeAtTheProgram("\x1a");
  ASSERT_TRUE(bash.StoppedAtThePrompt()) << "the shell did not take the terminal back";
  EXPECT_EQ(s.Screen().MouseMode(), 0);
  EXPECT_TRUE(s.Screen().CursorVisible());
  ASSERT_TRUE(bash.Foreground()) << "not painted again after fg";
  bash.TypeAtTheProgram("\x1b[B");
  EXPECT_TRUE(s.WaitFor([](const VtermScreen& v) { return CursorEntry(v) == 2; }, Patience)) << "no key read after fg";
  bash.QuitAndExit();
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
  // Every block of a page or more is a mapping of its own, made when it is asked for
  // and gone when it is freed, and the heap keeps no room at its top: once the
  // address space may not grow, the save's first large block cannot be had, however
  // the memory freed before it happened to lie.
  if (fault == Injected::HeapExhausted)
    options.Env["GLIBC_TUNABLES"] = "glibc.malloc.mmap_threshold=4096:glibc.malloc.top_pad=0";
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
    case Injected::HeapExhausted:
      report = "Runtime error 203";
      break;
  }
  s->Type("\x1b");
  ASSERT_TRUE(s->WaitForText("You are about to exit"));
  if (fault == Injected::HeapExhausted) {
    // From now on, with the dialog open, the program's address space cannot grow.
    ASSERT_TRUE(s->WaitIdle(Patience));
    const rlim_t now = static_cast<rlim_t>(VmSizeKiB(s->Pid())) * 1024;
    const rlimit limit{now, now};
    ASSERT_EQ(prlimit(s->Pid(), RLIMIT_AS, &limit, nullptr), 0);
  }
  s->Type("s");
  if (fault == Injected::AccessDenied) {
    // Another file under the name is a change made by another program, and of a
    // directory there is no backup: saved anyway, as asked.
    ASSERT_TRUE(s->WaitForText("has been changed by another program"));
    s->Type("s");
  }
  if (fault != Injected::HeapExhausted) {
    // The backup copy is cut short too: saved without one, as asked.
    ASSERT_TRUE(s->WaitForText("Could not create backup file"));
    s->Type("s");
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
  s->Type("\r");
  ASSERT_TRUE(s->WaitFor([](const VtermScreen& v) { return CarryMarkerShown(v); }));
  for (int cursor : {2, 3}) {
    s->Type("\x1b[B");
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

  s->Type("\r");
  ASSERT_TRUE(s->WaitFor([](const VtermScreen& v) { return !CarryMarkerShown(v); }));
  s->Type("\x1b");
  ASSERT_TRUE(s->WaitForText("You are about to exit"));
  s->Type("s");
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
