// A program run in a pseudo-terminal: its output is played into a VtermScreen, the
// test types bytes at it, waits for what the screen shows, reads the terminal
// settings the program leaves, and collects its exit status.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/vterm_screen.h"

namespace testing_support {

struct PtyOptions {
  std::vector<std::string> Args;  // after the program's name
  // Changes to the environment the test runs in: a value sets, nullopt removes.
  // TERM is xterm-256color and LC_ALL C.UTF-8 unless set here; COLORTERM, NO_COLOR
  // and DIALSHIFT_COLORS are unset.
  std::map<std::string, std::optional<std::string>> Env;
  std::string Cwd;  // empty: the test's own
  int Rows = 25, Cols = 80;
  // What the terminal showed before the program started, as a shell left it.
  std::string ShellScreen;
  // A limit on the size of the files the program writes (RLIMIT_FSIZE); 0: none.
  unsigned long FileSizeLimit = 0;
  // The terminal has a second screen; without one (mosh, screen without altscreen)
  // everything stays on its one screen.
  bool AlternateScreen = true;
  // The terminal answers the requests in what it shows (its device attributes, the
  // state of a mode) as the emulator does, when it shows them.
  bool Answers = true;
  // What the program writes is read at once, as a relay reads it, and shown at this
  // many bytes a second, as a slow link shows it; 0: as it comes.
  int ShownBytesPerSecond = 0;
  // The program announces each sleep that only input can end (DIALSHIFT_IDLE_MARKS),
  // for WaitIdle; the announcements are taken out of the output and the screen.
  bool IdleMarks = true;
};

// A shell's screen before the program: two lines, the cursor at the start of the third.
inline constexpr char ShellLines[] = "$ cd ~/telix\r\n$ dialshift\r\n";
inline constexpr int ShellLineCount = 2;

class PtySession {
 public:
  using Millis = std::chrono::milliseconds;
  // How long a wait lasts before it fails the test: long, since it only ever runs
  // out when something is wrong, and a machine whose every core is busy is slow.
  static constexpr Millis DefaultPatience{15000};

  // Starts Program; fails the calling test (and returns null) when it cannot.
  static std::unique_ptr<PtySession> Start(const std::string& program, const PtyOptions& options = {});
  ~PtySession();  // kills the program if it still runs
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  void Send(std::string_view bytes);
  // Sends Bytes once the program waits for input (WaitIdle), failing the test when it
  // never does: the program drops keys typed while it is busy, a box opening or the
  // frame of a command just going out.
  void Type(std::string_view bytes, Millis patience = DefaultPatience);
  // Sends an answer to one of the program's requests, as the terminal would: not one
  // of the keys WaitIdle counts.
  void SendAnswer(std::string_view bytes);
  void Signal(int sig);
  void Resize(int rows, int cols);
  // Closes the terminal's master side: the program's terminal hangs up.
  void HangUp();

  // Pumps output until Condition holds on the screen; false after Timeout.
  bool WaitFor(const std::function<bool(const VtermScreen&)>& condition, Millis timeout = DefaultPatience);
  // Pumps output until the program has read every byte sent to it and sleeps with
  // nothing left to show, announced after the last Send, Resize, Signal or answer the
  // terminal gave: what was typed has been acted on, and a key typed now is read at
  // once. False after Timeout.
  bool WaitIdle(Millis timeout = DefaultPatience);
  // How many sleeps the program has announced so far, and the input it had read by
  // the last one.
  long IdleMarks() const { return idleMarks_; }
  std::uint64_t InputReadByLastIdleMark() const { return idleInput_; }
  bool WaitForText(std::string_view utf8, Millis timeout = DefaultPatience);
  // The exit code, or 128 + the signal that ended it; nullopt after Timeout.
  std::optional<int> WaitForExit(Millis timeout = DefaultPatience);
  bool KilledBySignal() const { return signalled_; }

  // Whether the program is stopped (job control), as the kernel tells.
  bool Stopped() const;
  // Waits until the program is stopped (Stopped true) or running again, showing
  // its output meanwhile, as a terminal does.
  bool WaitStopped(bool stopped, Millis timeout = DefaultPatience);

  // The bytes typed at the terminal and never read, that a shell after the program
  // would read as its own input. The test holds the terminal open, as the shell does.
  std::string PendingInput() const;

  // The terminal's settings now, and those it had when the program started.
  termios Settings() const;
  const termios& InitialSettings() const { return initial_; }
  static bool SameSettings(const termios& a, const termios& b);
  static bool RawMode(const termios& t) { return !(t.c_lflag & ICANON) && !(t.c_lflag & ECHO); }

  const VtermScreen& Screen() const { return *screen_; }
  const std::string& Output() const { return output_; }
  pid_t Pid() const { return pid_; }
  // User and system CPU time of the program so far, in seconds; -1 once it is gone.
  double CpuSeconds() const;
  // How often the program's threads have gone to sleep and woken again so far
  // (voluntary context switches, summed over its threads); -1 once it is gone.
  long WakeUps() const;
  // The program's peak resident set size so far (VmHWM), in kB; -1 once it is gone.
  long PeakRssKb() const;
  // When the last bytes of output were read.
  std::chrono::steady_clock::time_point LastOutputAt() const { return lastOutputAt_; }
  // When the terminal showed the last bytes of output (as LastOutputAt where they
  // are shown as they come), and whether all that was read has been shown.
  std::chrono::steady_clock::time_point LastShownAt() const { return lastShownAt_; }
  bool AllShown() const { return unshown_.empty(); }
  // How many bytes the terminal has shown so far.
  std::size_t ShownBytes() const { return output_.size() - unshown_.size(); }
  // When the first bytes of output after the last Send were read, and in how many
  // reads the output since then came.
  std::chrono::steady_clock::time_point FirstOutputAt() const { return firstOutputAt_; }
  long ReadsSinceSend() const { return readsSinceSend_; }

 private:
  PtySession() = default;
  // Reads what is there, waiting up to TimeoutMs for the first bytes, and shows
  // what the link lets through by now.
  void Pump(int timeoutMs);
  void ShowWhatIsDue();
  // Output as read: the idle announcements counted and taken out, the rest kept and
  // shown as the link lets it through. An announcement cut between two reads waits
  // for its end.
  void Take(std::string_view bytes);
  void Reap(bool wait);

  int master_ = -1;
  int slave_ = -1;  // the program's side, held open here as the shell holds it
  pid_t pid_ = -1;
  termios initial_{};
  std::unique_ptr<VtermScreen> screen_;
  std::string output_;
  std::string unshown_;  // read, not yet shown
  int shownBytesPerSecond_ = 0;
  // When the link has shown everything it was given so far, on a slow link.
  std::chrono::steady_clock::time_point linkFreeAt_{};
  std::chrono::steady_clock::time_point lastOutputAt_{};
  std::chrono::steady_clock::time_point lastShownAt_{};
  std::uint64_t sent_ = 0;       // bytes typed at the program so far
  std::string unfinishedMark_;   // the start of an announcement cut by a read
  long idleMarks_ = 0;
  long marksAtLastAction_ = 0;  // idleMarks_ when the test last typed, resized or signalled
  std::uint64_t idleInput_ = 0;
  std::chrono::steady_clock::time_point firstOutputAt_{};
  long readsSinceSend_ = 0;
  std::optional<int> exitCode_;
  bool signalled_ = false;
};

// The terminal given back as it was, with ShellLines shown before the program
// started: its settings, no mouse reports, the normal screen with the shell's lines
// intact, the cursor shown in the terminal's own shape; then ClosingLine (none when
// empty) as an ordinary line in the default colours below the shell's lines, with
// the cursor at the start of the line below it.
void ExpectGivenBack(const PtySession& s, std::string_view closingLine);

}  // namespace testing_support
