/*
 * Runs a program on a pseudo-terminal and plays its output into the emulated screen. Output moves
 * when a method calls Pump: it reads the master side, Take strips and counts the idle
 * announcements, and ShowWhatIsDue feeds the rest to the screen at the link's speed. The waiting
 * methods are loops around Pump that test their condition until a deadline. Send, Signal, Resize
 * and the terminal's answers note the count of announcements in marksAtLastAction_, which lets
 * WaitIdle demand a newer one.
 */
#include "support/pty_session.h"

#include "support/idle_marks.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

namespace testing_support {

namespace {

// Characters go to the emulator whole: libvterm 0.3 keeps the first bytes of a
// UTF-8 character cut between two writes and, when the screen is switched before
// the rest comes, puts a U+FFFD on the other screen, as no real terminal does.
bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// How many of the first N bytes of Bytes end on a character's end.
std::size_t WholeCharacters(const std::string& bytes, std::size_t n) {
  // Steps back over at most three continuation bytes, so that bytes[lead - 1] is the last
  // character's first byte. For 'a' E2 94 with n = 3, lead becomes 2, E2 promises 3 bytes, 2 are
  // there, and the result is 1: the cut character waits.
  std::size_t lead = n;
  while (lead > 0 && n - lead < 3 && IsContinuation(bytes[lead - 1])) --lead;
  // Without a first byte in sight there is no character to complete, so the bytes pass as they are
  // rather than wait for good.
  if (lead == 0) return n;
  const auto first = static_cast<unsigned char>(bytes[lead - 1]);
  const std::size_t length = first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : first >= 0xC0 ? 2 : 1;
  return n - (lead - 1) < length ? lead - 1 : n;
}

}  // namespace

using Clock = std::chrono::steady_clock;

// Failing to get a terminal or to fork fails the test and returns null. Failures in the child show
// up later as its exit code: 126 for the directory, 127 for a program that could not be executed.
std::unique_ptr<PtySession> PtySession::Start(const std::string& program, const PtyOptions& options) {
  std::unique_ptr<PtySession> session(new PtySession());
  session->screen_ = std::make_unique<VtermScreen>(options.Rows, options.Cols, options.AlternateScreen);
  // Fed straight to the screen, so Output() holds just what the program wrote, and before OnAnswer
  // is set, so requests in it get no answer through the terminal.
  session->screen_->Feed(options.ShellScreen);
  session->shownBytesPerSecond_ = options.ShownBytesPerSecond;
  if (options.Answers) {
    // The answers go back as the terminal's own input, at once; the program is idle
    // again once it has read them.
    PtySession* const self = session.get();
    // The raw pointer stays good when the unique_ptr is moved, since the session itself does not
    // move, and the callback's owner, screen_, goes with the session. sent_ is left alone because
    // the program does not count answers.
    session->screen_->OnAnswer([self](std::string_view answer) {
      if (self->master_ < 0) return;
      self->marksAtLastAction_ = self->idleMarks_;
      [[maybe_unused]] const ssize_t n = write(self->master_, answer.data(), answer.size());
    });
  }
  // The settings a fresh terminal has, fixed before the program starts, so the test
  // knows what the program must give back.
  {
    // This pair serves just to read the default settings; forkpty below gives them to the real
    // terminal.
    int m = -1, s = -1;
    if (openpty(&m, &s, nullptr, nullptr, nullptr) != 0) {
      ADD_FAILURE() << "openpty: " << std::strerror(errno);
      return nullptr;
    }
    tcgetattr(s, &session->initial_);
    close(m);
    close(s);
  }
  winsize size{};
  size.ws_row = static_cast<unsigned short>(options.Rows);
  size.ws_col = static_cast<unsigned short>(options.Cols);
  // Everything the child needs is made before the fork: after it only async-signal-
  // safe calls are made.
  std::vector<std::string> args{program};
  args.insert(args.end(), options.Args.begin(), options.Args.end());
  std::vector<char*> argv;
  // argv points into the strings of args, so args must not change from here until the exec; the
  // same holds for envp and envStrings.
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::map<std::string, std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string entry = *e;
    const auto eq = entry.find('=');
    if (eq != std::string::npos) env[entry.substr(0, eq)] = entry.substr(eq + 1);
  }
  env["TERM"] = "xterm-256color";
  env.erase("COLORTERM");
  env.erase("NO_COLOR");
  env.erase("DIALSHIFT_COLORS");
  if (options.IdleMarks) env["DIALSHIFT_IDLE_MARKS"] = "1";
  else env.erase("DIALSHIFT_IDLE_MARKS");
  // The glyphs follow the locale: a UTF-8 one unless the test names another.
  env["LC_ALL"] = "C.UTF-8";
  // Applied last, so a test can override the inherited environment as well as the settings made
  // above.
  for (const auto& [name, value] : options.Env) {
    if (value) env[name] = *value;
    else env.erase(name);
  }
  std::vector<std::string> envStrings;
  for (const auto& [name, value] : env) envStrings.push_back(name + "=" + value);
  std::vector<char*> envp;
  for (auto& e : envStrings) envp.push_back(e.data());
  envp.push_back(nullptr);
  const std::string cwd = options.Cwd;
  const rlimit fileSizeLimit{options.FileSizeLimit, options.FileSizeLimit};

  int master = -1;
  const pid_t pid = forkpty(&master, nullptr, &session->initial_, &size);
  if (pid < 0) {
    ADD_FAILURE() << "forkpty: " << std::strerror(errno);
    return nullptr;
  }
  if (pid == 0) {
    // _exit, not exit: the child must not run the test process's exit handlers or flush its copied
    // output buffers a second time.
    if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
    if (fileSizeLimit.rlim_cur != 0) setrlimit(RLIMIT_FSIZE, &fileSizeLimit);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  session->master_ = master;
  session->pid_ = pid;
  // Pump reads until nothing is left, which would hang on a blocking descriptor.
  fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
  // O_NOCTTY keeps this from becoming the test's own controlling terminal, and O_CLOEXEC keeps it
  // out of programs started later.
  if (const char* name = ptsname(master)) session->slave_ = open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  return session;
}

PtySession::~PtySession() {
  // Once the exit status is collected the pid may belong to another process, so it is not
  // signalled then. Reap waits here, so no zombie is left.
  if (pid_ > 0 && !exitCode_) {
    kill(pid_, SIGKILL);
    Reap(true);
  }
  if (master_ >= 0) close(master_);
  if (slave_ >= 0) close(slave_);
}

void PtySession::Send(std::string_view bytes) {
  readsSinceSend_ = 0;
  marksAtLastAction_ = idleMarks_;
  std::size_t done = 0;
  while (done < bytes.size() && master_ >= 0) {
    const ssize_t n = write(master_, bytes.data() + done, bytes.size() - done);
    // A write may take just part of the bytes. When the terminal's input is full, pumping lets a
    // program that is itself stuck writing output go on and read.
    if (n > 0) done += static_cast<std::size_t>(n);
    else if (n < 0 && (errno == EAGAIN || errno == EINTR)) Pump(10);
    else break;
  }
  sent_ += done;
}

void PtySession::SendAnswer(std::string_view bytes) {
  Send(bytes);
  // The program does not count the terminal's answers among the bytes it read.
  sent_ -= bytes.size();
}

void PtySession::Type(std::string_view bytes, Millis patience) {
  // The failure does not stop the test, and the bytes are sent all the same.
  if (!WaitIdle(patience)) ADD_FAILURE() << "the program did not wait for input before " << testing::PrintToString(std::string(bytes));
  Send(bytes);
}


void PtySession::Signal(int sig) {
  marksAtLastAction_ = idleMarks_;
  if (pid_ > 0) kill(pid_, sig);
}

void PtySession::Resize(int rows, int cols) {
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(cols);
  // Announcements written before the resize have to be counted first: sent_ does not change here,
  // so WaitIdle could not tell a late one from the answer to the resize.
  Pump(0);
  marksAtLastAction_ = idleMarks_;
  // The screen takes the new size before the program hears of it, so its redraw lands on the right
  // one.
  screen_->Resize(rows, cols);
  if (master_ >= 0) ioctl(master_, TIOCSWINSZ, &size);  // the kernel sends SIGWINCH
}

void PtySession::HangUp() {
  if (master_ >= 0) close(master_);
  // With -1 the later calls skip the terminal and the destructor does not close it twice.
  master_ = -1;
}

void PtySession::Pump(int timeoutMs) {
  if (!unshown_.empty()) {
    // Wake in time for the next byte the link shows.
    const auto next = std::chrono::ceil<std::chrono::milliseconds>(linkFreeAt_ - Clock::now()).count();
    // With the next byte due in 3.2 ms, a timeout of 20 becomes 4. A timeout of 0 stays 0, so
    // Pump(0) does not wait.
    timeoutMs = static_cast<int>(std::min<long long>(std::max<long long>(next, 1), timeoutMs));
  }
  if (master_ >= 0) {
    pollfd in{master_, POLLIN, 0};
    if (poll(&in, 1, timeoutMs) > 0) {
      char buffer[8192];
      bool read = false;
      for (;;) {
        const ssize_t n = ::read(master_, buffer, sizeof buffer);
        if (n <= 0) {
          // Nothing more now, or the program closed its side (EIO), which poll no
          // longer waits on.
          if (!read && timeoutMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(timeoutMs));
          break;
        }
        read = true;
        lastOutputAt_ = Clock::now();
        if (readsSinceSend_++ == 0) firstOutputAt_ = lastOutputAt_;
        // An idle link takes the new bytes from now on.
        if (unshown_.empty() && linkFreeAt_ < lastOutputAt_) linkFreeAt_ = lastOutputAt_;
        Take(std::string_view(buffer, static_cast<std::size_t>(n)));
      }
    }
  } else if (timeoutMs > 0 && !unshown_.empty()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(timeoutMs));
  }
  ShowWhatIsDue();
}

namespace {

// How many bytes at the end of Text could begin an idle announcement.
std::size_t MarkStartAtEnd(std::string_view text) {
  // Tries the longest beginning first. Text that ends in ESC _dial gives 6; even a lone ESC is
  // held back, and is shown later if it turns out to start something else. A complete start was
  // already found by Take, hence the size less one.
  for (std::size_t n = std::min(text.size(), IdleMarkStart.size() - 1); n > 0; --n)
    if (text.substr(text.size() - n) == IdleMarkStart.substr(0, n)) return n;
  return 0;
}

}  // namespace

// Works on what the last read left over plus the new bytes. From ab, an announcement with 12, then
// cd, it shows abcd, sets idleInput_ to 12 and adds one to idleMarks_.
void PtySession::Take(std::string_view bytes) {
  std::string text = std::exchange(unfinishedMark_, {});
  text += bytes;
  std::string shown;
  std::string_view rest = text;
  for (;;) {
    const std::size_t start = rest.find(IdleMarkStart);
    if (start == std::string_view::npos) {
      const std::size_t kept = MarkStartAtEnd(rest);
      shown += rest.substr(0, rest.size() - kept);
      unfinishedMark_ = rest.substr(rest.size() - kept);
      break;
    }
    shown += rest.substr(0, start);
    const std::size_t end = rest.find(IdleMarkEnd, start);
    if (end == std::string_view::npos) {
      // Kept from its first byte, so the next call finds the start again and can look for the end.
      unfinishedMark_ = rest.substr(start);
      break;
    }
    const std::string_view count = rest.substr(start + IdleMarkStart.size(), end - start - IdleMarkStart.size());
    idleInput_ = std::stoull(std::string(count));
    ++idleMarks_;
    rest = rest.substr(end + IdleMarkEnd.size());
  }
  // Both get the same bytes, so unshown_ stays the tail of output_, on which ShownBytes relies.
  output_ += shown;
  unshown_ += shown;
}

void PtySession::ShowWhatIsDue() {
  if (unshown_.empty()) return;
  std::size_t n = unshown_.size();
  const auto now = Clock::now();
  if (shownBytesPerSecond_ > 0) {
    // Each byte takes its share of a second on the link, one after the other.
    const auto perByte = std::chrono::nanoseconds(1'000'000'000 / shownBytesPerSecond_);
    if (now < linkFreeAt_) return;
    // At 1000 bytes a second a byte takes 1 ms. If linkFreeAt_ is 5.5 ms ago, 5 + 1 = 6 bytes are
    // due, and linkFreeAt_ moves on 6 ms, to 0.5 ms from now, so the pace does not drift with the
    // times of the calls.
    n = std::min<std::size_t>(n, static_cast<std::size_t>((now - linkFreeAt_) / perByte) + 1);
    while (n < unshown_.size() && IsContinuation(unshown_[n])) ++n;
    linkFreeAt_ += perByte * static_cast<long>(n);
  }
  n = WholeCharacters(unshown_, n);
  if (n == 0) return;
  const std::string shown = unshown_.substr(0, n);
  unshown_.erase(0, n);
  lastShownAt_ = now;
  screen_->Feed(shown);
}

void PtySession::Reap(bool wait) {
  // The kernel hands out the status once, so it is kept in exitCode_ and not asked for again.
  if (pid_ <= 0 || exitCode_) return;
  int status = 0;
  const pid_t done = waitpid(pid_, &status, wait ? 0 : WNOHANG);
  // 0 means the program still runs, -1 that the call failed; both leave exitCode_ empty.
  if (done != pid_) return;
  if (WIFEXITED(status)) {
    exitCode_ = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    // SIGKILL (9) gives 137; signalled_ tells this from a program that exits with 137 by itself.
    exitCode_ = 128 + WTERMSIG(status);
    signalled_ = true;
  }
}

bool PtySession::WaitFor(const std::function<bool(const VtermScreen&)>& condition, Millis timeout) {
  const auto until = Clock::now() + timeout;
  for (;;) {
    // Output already waiting is shown before the first test, and the condition is tested at least
    // once even with a timeout of 0.
    Pump(0);
    if (condition(*screen_)) return true;
    if (Clock::now() >= until) return false;
    Pump(20);
  }
}

bool PtySession::WaitIdle(Millis timeout) {
  const auto until = Clock::now() + timeout;
  for (;;) {
    Pump(0);
    // A newer announcement alone is not enough, as one written before a Send may be read after it.
    // With 5 bytes sent and then 2 more, sent_ is 7, and a late announcement of 5 is passed over.
    if (idleMarks_ > marksAtLastAction_ && idleInput_ == sent_) return true;
    if (Clock::now() >= until) return false;
    Pump(20);
  }
}

bool PtySession::WaitForText(std::string_view utf8, Millis timeout) {
  return WaitFor([utf8](const VtermScreen& s) { return s.ScreenContains(utf8); }, timeout);
}

std::optional<int> PtySession::WaitForExit(Millis timeout) {
  const auto until = Clock::now() + timeout;
  while (!exitCode_) {
    // Reading goes on during the wait, since a program blocked on a full terminal could not exit.
    Pump(10);
    Reap(false);
    if (Clock::now() >= until) break;
  }
  Pump(0);  // what it wrote last
  // A slow link shows the rest after the program has gone.
  while (!unshown_.empty() && Clock::now() < until) Pump(10);
  return exitCode_;
}

bool PtySession::Stopped() const {
  std::ifstream in("/proc/" + std::to_string(pid_) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The line reads like 42 (name) T 1, with the state two places after the closing parenthesis.
  // The name may hold parentheses itself, so the last one counts. If the process is gone the text
  // is empty and the answer is false.
  const auto close = stat.rfind(')');
  return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'T';
}

bool PtySession::WaitStopped(bool stopped, Millis timeout) {
  const auto until = Clock::now() + timeout;
  while (Stopped() != stopped) {
    if (Clock::now() >= until) return false;
    Pump(5);
  }
  return true;
}

std::string PtySession::PendingInput() const {
  std::string pending;
  char buffer[256];
  ssize_t n = 0;
  while (slave_ >= 0 && (n = read(slave_, buffer, sizeof buffer)) > 0) pending.append(buffer, static_cast<std::size_t>(n));
  // Reading takes the bytes out of the terminal, so a second call does not return them again. The
  // loop ends because slave_ does not block.
  return pending;
}

termios PtySession::Settings() const {
  termios t{};
  // On Linux the master side reports the settings the program set on its own side. After HangUp
  // the result is all zeros.
  if (master_ >= 0) tcgetattr(master_, &t);
  return t;
}

bool PtySession::SameSettings(const termios& a, const termios& b) {
  // Compared field by field, as the structure may hold padding; the line discipline and the
  // separate speed fields are left out.
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

double PtySession::CpuSeconds() const {
  std::ifstream in("/proc/" + std::to_string(pid_) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Fields after the command name, which is in parentheses and may hold blanks.
  const auto close = stat.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream fields(stat.substr(close + 2));
  std::string field;
  long utime = 0, stime = 0;
  // The text starts at field 3, the state; 14 and 15 are user and system time in clock ticks. At
  // 100 ticks a second, 150 and 50 make 2.0 seconds.
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14) utime = std::stol(field);
    if (i == 15) stime = std::stol(field);
  }
  return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

namespace {


// The number after Field (as "voluntary_ctxt_switches:") in a /proc status file; -1 without it.
long StatusField(const std::string& path, std::string_view field) {
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    // stol skips the blanks before the number and stops at the unit: VmHWM: 5120 kB gives 5120.
    if (line.rfind(field, 0) == 0) return std::stol(line.substr(field.size()));
  }
  return -1;
}

}  // namespace

long PtySession::WakeUps() const {
  const std::string tasks = "/proc/" + std::to_string(pid_) + "/task";
  std::error_code error;
  long total = -1;
  // With the error code a missing directory gives an empty loop instead of an exception, and total
  // stays -1. A thread that ends during the loop yields -1 and is skipped.
  for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
    const long n = StatusField(task.path().string() + "/status", "voluntary_ctxt_switches:");
    if (n >= 0) total = (total < 0 ? 0 : total) + n;
  }
  return total;
}

long PtySession::PeakRssKb() const {
  return StatusField("/proc/" + std::to_string(pid_) + "/status", "VmHWM:");
}

void ExpectGivenBack(const PtySession& s, std::string_view closingLine) {
  const VtermScreen& screen = s.Screen();
  EXPECT_TRUE(PtySession::SameSettings(s.Settings(), s.InitialSettings())) << "terminal settings not restored";
  EXPECT_EQ(screen.MouseMode(), 0) << "mouse reports left on";
  EXPECT_FALSE(screen.AltScreen()) << "still on the alternate screen";
  EXPECT_TRUE(screen.CursorVisible()) << "the cursor is left hidden";
  EXPECT_EQ(screen.CursorShape(), 1) << "not the terminal's own shape";
  EXPECT_TRUE(screen.CursorBlinks()) << "not the terminal's own shape";
  const std::string& out = s.Output();
  // Checked just where the program set the underline shape: after the last such request a reset
  // must follow.
  const auto underline = out.rfind("\x1b[4 q");
  if (underline != std::string::npos) {
    EXPECT_NE(out.find("\x1b[0 q", underline), std::string::npos) << "no DECSCUSR 0";
  }
  EXPECT_EQ(screen.RowText(1).substr(0, 12), "$ cd ~/telix") << "the shell's screen is not as it was";
  EXPECT_EQ(screen.RowText(2).substr(0, 11), "$ dialshift");
  const int below = ShellLineCount + 1;
  const auto blank = std::string(static_cast<std::size_t>(screen.Cols()), ' ');
  int after = below;  // the first row after the closing line
  if (!closingLine.empty()) {
    std::size_t glyphs = 0;
    // Counts characters by their first bytes, each taken as one cell wide. 100 of them on 80
    // columns need (100 + 79) / 80 = 2 rows.
    for (const char c : closingLine) glyphs += !IsContinuation(c);
    const int rows = std::max(1, static_cast<int>((glyphs + static_cast<std::size_t>(screen.Cols()) - 1) /
                                                  static_cast<std::size_t>(screen.Cols())));
    std::string shown;
    for (int row = below; row < below + rows; ++row) shown += screen.RowText(row);
    EXPECT_EQ(shown.substr(0, closingLine.size()), closingLine) << "the closing line";
    const VtermCell first = screen.CellAt(below, 1);
    EXPECT_TRUE(first.Fg.Default && first.Bg.Default) << "not in the terminal's default colours";
    after = below + rows;
  }
  // With no closing line the cursor belongs on row 3, right below the shell's two lines.
  EXPECT_EQ(screen.CursorRow(), after);
  EXPECT_EQ(screen.CursorCol(), 1);
  for (int row = after; row <= screen.Rows(); ++row) EXPECT_EQ(screen.RowText(row), blank) << "row " << row;
}

}  // namespace testing_support
