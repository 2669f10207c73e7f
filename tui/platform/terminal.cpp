#include "tui/platform/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>

namespace tui::platform {

namespace {

using namespace std::chrono_literals;

constexpr auto FrameInterval = 16ms;
constexpr std::size_t KeyBufferLimit = 4096;  // typed-ahead bytes kept; more are dropped

constexpr char MouseOn[] = "\x1b[?1000h\x1b[?1002h\x1b[?1006h";
constexpr char MouseOff[] = "\x1b[?1006l\x1b[?1002l\x1b[?1000l";
// What a crash leaves behind: no mouse tracking, plain colours, a cursor, a new line.
constexpr char CrashReset[] = "\x1b[?1006l\x1b[?1002l\x1b[?1000l\x1b[0m\x1b[?25h\r\n";

// State shared with the signal handlers, which may only set flags and make
// async-signal-safe calls: the signal to stop on, a resize, a pipe that wakes the
// poll(), and what a crash needs to give the terminal back.
volatile sig_atomic_t stopSignal = 0;
volatile sig_atomic_t resized = 0;
int wakePipe[2] = {-1, -1};
int crashFd = -1;
termios crashTermios{};

constexpr int StopSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr int CrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

void Wake() {
  if (wakePipe[1] >= 0) {
    const int saved = errno;
    const char byte = 0;
    [[maybe_unused]] ssize_t n = write(wakePipe[1], &byte, 1);
    errno = saved;
  }
}

void OnStopSignal(int sig) {
  if (stopSignal == 0) stopSignal = sig;
  Wake();
}

void OnResize(int) {
  resized = 1;
  Wake();
}

void OnCrash(int sig) {
  if (crashFd >= 0) {
    tcsetattr(crashFd, TCSANOW, &crashTermios);
    [[maybe_unused]] ssize_t n = write(crashFd, CrashReset, sizeof CrashReset - 1);
  }
  raise(sig);  // the handler was reset on entry: the default action ends the program
}

void Install(int sig, void (*handler)(int), int flags) {
  struct sigaction action{};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = flags;
  sigaction(sig, &action, nullptr);
}

// A stop signal the program was started with ignored (nohup, a background job)
// stays ignored.
bool Ignored(int sig) {
  struct sigaction old{};
  return sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN;
}

void InstallHandlers() {
  for (int sig : StopSignals)
    if (!Ignored(sig)) Install(sig, OnStopSignal, 0);
  for (int sig : CrashSignals) Install(sig, OnCrash, SA_RESETHAND | SA_NODEFER);
  Install(SIGWINCH, OnResize, SA_RESTART);
  // A file-size limit must show as a short write, not end the program.
  Install(SIGXFSZ, SIG_IGN, 0);
}

void RemoveHandlers() {
  for (int sig : StopSignals)
    if (!Ignored(sig)) Install(sig, SIG_DFL, 0);
  for (int sig : CrashSignals) Install(sig, SIG_DFL, 0);
  Install(SIGWINCH, SIG_DFL, 0);
}

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// Terminals that show no colour and report no mouse.
bool PlainTerminal(const std::string& term) {
  return term.empty() || term == "dumb" || StartsWith(term, "vt100") || StartsWith(term, "vt102") ||
         StartsWith(term, "vt220");
}

ColourMode ColourModeOf(bool monochrome) {
  if (monochrome) return ColourMode::Monochrome;
  const std::string colorterm = Env("COLORTERM");
  if (colorterm == "truecolor" || colorterm == "24bit") return ColourMode::TrueColour;
  return ColourMode::Indexed16;
}

bool Monochrome() {
  return !Env("NO_COLOR").empty() || PlainTerminal(Env("TERM"));
}

int MillisecondsUntil(std::chrono::steady_clock::time_point when) {
  const auto now = std::chrono::steady_clock::now();
  if (when <= now) return 0;
  // Round up, so the wait never ends just before the moment.
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(when - now).count();
  return static_cast<int>(std::min<long long>(ms, 60'000));
}

void DrainWakePipe() {
  char sink[64];
  while (read(wakePipe[0], sink, sizeof sink) > 0) {
  }
}

}  // namespace

// The host's file services; every call counts as work between two input queries.
class Terminal::NotingFiles final : public Files {
 public:
  NotingFiles(std::unique_ptr<Files> inner, bool& idleStreak) : inner_(std::move(inner)), idle_(idleStreak) {}
  int Open(const std::string& path, Handle& handle) override { return Note().Open(path, handle); }
  int Create(const std::string& path, Handle& handle) override { return Note().Create(path, handle); }
  int Read(Handle handle, void* buffer, std::size_t count, std::size_t& moved) override {
    return Note().Read(handle, buffer, count, moved);
  }
  int Write(Handle handle, const void* buffer, std::size_t count, std::size_t& moved) override {
    return Note().Write(handle, buffer, count, moved);
  }
  int Close(Handle handle) override { return Note().Close(handle); }
  int Delete(const std::string& path) override {
    temporaries_.erase(path);
    return Note().Delete(path);
  }
  int FindFirstEntry(const std::string& pattern, std::uint8_t mask, DirEntry& found) override {
    return Note().FindFirstEntry(pattern, mask, found);
  }
  std::int32_t DriveSize(int drive) override { return Note().DriveSize(drive); }
  std::string FullPath(const std::string& name) override { return Note().FullPath(name); }
  int CreateTemporaryBeside(const std::string& path, Handle& handle, std::string& temporaryPath) override {
    const int error = Note().CreateTemporaryBeside(path, handle, temporaryPath);
    if (error == DosOk) temporaries_.insert(temporaryPath);
    return error;
  }
  int Flush(Handle handle) override { return Note().Flush(handle); }
  int Rename(const std::string& from, const std::string& to) override {
    const int error = Note().Rename(from, to);
    if (error == DosOk) temporaries_.erase(from);
    return error;
  }
  int CopyPermissions(const std::string& from, const std::string& to) override {
    return Note().CopyPermissions(from, to);
  }

  // A stop signal ends the program between two file operations: a half-written
  // temporary file must not stay behind beside the directory.
  void RemoveTemporaries() {
    for (const auto& path : temporaries_) unlink(path.c_str());
    temporaries_.clear();
  }

 private:
  Files& Note() {
    idle_ = false;
    return *inner_;
  }
  std::unique_ptr<Files> inner_;
  bool& idle_;
  std::set<std::string> temporaries_;  // created beside a file, not yet renamed or deleted
};

std::unique_ptr<Terminal> Terminal::Open(int argc, char** argv) {
  const int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  termios saved{};
  if (fd < 0 || tcgetattr(fd, &saved) != 0) {
    std::fprintf(stderr, "%s: needs a terminal (/dev/tty: %s)\n", argc > 0 ? argv[0] : "dialshift",
                 std::strerror(errno));
    std::exit(1);
  }
  std::string tail;
  for (int i = 1; i < argc; ++i) {
    tail += ' ';
    tail += argv[i];
  }
  return std::unique_ptr<Terminal>(new Terminal(fd, saved, std::move(tail)));
}

Terminal::Terminal(int fd, const termios& saved, std::string tail)
    : fd_(fd),
      saved_(saved),
      tail_(std::move(tail)),
      renderer_(ColourModeOf(Monochrome())),
      parser_(InputParser::EscDelayFromEnvironment()) {
  const std::string term = Env("TERM");
  videoMode_ = Monochrome() ? VideoModeMonochrome : VideoModeColour80;
  reportsMice_ = !PlainTerminal(term) && !StartsWith(term, "linux");
  cursorShapes_ = !PlainTerminal(term) && !StartsWith(term, "linux");

  if (wakePipe[0] < 0 && pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) != 0) wakePipe[0] = wakePipe[1] = -1;
  crashTermios = saved_;
  crashFd = fd_;
  InstallHandlers();

  // Raw mode: every byte as it comes, no echo; Ctrl+C, Ctrl+S and the like are keys.
  termios raw = saved_;
  raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  raw.c_cflag |= CS8;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  tcsetattr(fd_, TCSADRAIN, &raw);

  speaker_ = OpenSpeaker();
  WriteAll("\x1b[0m\x1b[H\x1b[2J");
  renderer_.Invalidate();
  CheckSize();
}

Terminal::~Terminal() { Restore(); }

// --- Display ---------------------------------------------------------------

int Terminal::VideoMode() { return videoMode_; }
void Terminal::SetTextMode80x25() {}
bool Terminal::AnswersEgaQuery() { return true; }  // nothing to guard against snow
CellBuffer& Terminal::Screen() { return screen_; }

void Terminal::SetCursorShape(int startLine, int endLine) {
  // Start 20, end 0 lies outside the cell: no cursor. A band in the lower half of
  // the cell is the underline; one that starts higher is a block.
  cursor_.Visible = startLine <= endLine && startLine < 16;
  if (cursor_.Visible) underline_ = startLine >= 4;
}

std::string Terminal::CursorShapeChange() {
  if (!cursorShapes_ || !cursor_.Visible || sentUnderline_ == underline_) return "";
  sentUnderline_ = underline_;
  return underline_ ? "\x1b[4 q" : "\x1b[2 q";
}

void Terminal::PlaceCursor(int row, int col) {
  cursor_.Row = std::clamp(row, 1, ScreenRows);
  cursor_.Col = std::clamp(col, 1, ScreenCols);
}

// --- Output ----------------------------------------------------------------

void Terminal::Flush() {
  std::string out = std::move(pendingControl_);
  pendingControl_.clear();
  if (!tooSmall_) {
    out += CursorShapeChange();
    out += renderer_.Render(screen_, cursor_);
  }
  WriteAll(out);
  lastFlush_ = Clock::now();
}

void Terminal::FlushIfFrameDue() {
  if (Clock::now() - lastFlush_ >= FrameInterval && (renderer_.Damaged(screen_) || !pendingControl_.empty()))
    Flush();
}

void Terminal::WriteAll(const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd_, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && errno == EAGAIN) {
      pollfd out{fd_, POLLOUT, 0};
      poll(&out, 1, 100);
    } else {
      return;  // the terminal is gone; the next read reports the hang-up
    }
  }
}

void Terminal::CheckSize() {
  winsize size{};
  const bool known = ioctl(fd_, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0;
  const bool small = known && (size.ws_col < ScreenCols || size.ws_row < ScreenRows);
  // Every resize paints everything again: the terminal may have moved or cut the text.
  std::string out = "\x1b[0m\x1b[H\x1b[2J";
  renderer_.Invalidate();
  if (small) {
    std::string notice = "The screen needs 80 x 25; please enlarge the terminal.";
    if (notice.size() > size.ws_col) notice.resize(size.ws_col);
    out += notice;
  }
  tooSmall_ = small;
  WriteAll(out);
}

// --- Input -----------------------------------------------------------------

void Terminal::ActOnSignals() {
  if (wakePipe[0] >= 0) DrainWakePipe();
  if (stopSignal != 0) {
    const int sig = stopSignal;
    // Stopped from outside, the program never reaches its own ShowCursor: the
    // shell after it needs the cursor back, as after a crash.
    cursor_.Visible = true;
    if (files_) files_->RemoveTemporaries();
    Restore();
    std::exit(128 + sig);
  }
  if (resized) {
    resized = 0;
    CheckSize();
    if (!tooSmall_) Flush();
  }
}

void Terminal::ReadAvailable() {
  char buffer[4096];
  for (int reads = 0; reads < 64; ++reads) {
    pollfd in{fd_, POLLIN, 0};
    if (poll(&in, 1, 0) <= 0 || !(in.revents & (POLLIN | POLLHUP | POLLERR))) return;
    const ssize_t n = read(fd_, buffer, sizeof buffer);
    if (n > 0) {
      parser_.Push(std::string_view(buffer, static_cast<std::size_t>(n)), Clock::now());
      continue;
    }
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
    // End of input or an I/O error: the terminal hung up.
    if (stopSignal == 0) stopSignal = SIGHUP;
    return;
  }
}

void Terminal::TakeEvents() {
  while (auto event = parser_.Take(Clock::now())) {
    if (event->Type == InputEvent::Kind::Key) {
      if (keys_.size() + 2 > KeyBufferLimit) continue;
      keys_.push_back(event->Ch);
      if (event->Ch == 0) keys_.push_back(event->Scan);
    } else if (mouseOn_) {
      // Moves with the same buttons collapse into the last one; a press and a
      // release each stay, so a quick click is never lost between two polls.
      if (!mouseEvents_.empty() && mouseEvents_.back().Buttons == event->Buttons)
        mouseEvents_.back() = *event;
      else if (mouseEvents_.size() < 256)
        mouseEvents_.push_back(*event);
    }
  }
}

void Terminal::Service() {
  ActOnSignals();
  ReadAvailable();
  ActOnSignals();
  TakeEvents();
}

bool Terminal::NothingNew(bool maySleep) {
  const bool sleep = idleStreak_ && maySleep;
  if (sleep) WaitForEvents();
  else FlushIfFrameDue();
  idleStreak_ = true;
  return sleep;
}

void Terminal::WaitForEvents() {
  FlushIfFrameDue();
  int timeout = -1;
  if (auto deadline = parser_.EscDeadline()) timeout = MillisecondsUntil(*deadline);
  const bool damaged = !tooSmall_ && renderer_.Damaged(screen_);
  if (mouseButtons_ != 0 || damaged) {
    auto frame = lastFlush_ + FrameInterval;
    if (frame <= Clock::now()) frame = Clock::now() + FrameInterval;
    const int untilFrame = MillisecondsUntil(frame);
    timeout = timeout < 0 ? untilFrame : std::min(timeout, untilFrame);
  }
  pollfd fds[2] = {{fd_, POLLIN, 0}, {wakePipe[0], POLLIN, 0}};
  poll(fds, wakePipe[0] >= 0 ? 2 : 1, timeout);
  FlushIfFrameDue();
}

bool Terminal::KeyWaiting() {
  Service();
  if (!keys_.empty()) {
    idleStreak_ = false;
    return true;
  }
  // After a sleep the answer stays no, and what came during it is for the next query:
  // a loop that drops the keys typed ahead ends on its first no, and must not be
  // handed the key typed after it (one that follows a wait for the mouse's release).
  if (NothingNew(true)) {
    idleStreak_ = false;
    return false;
  }
  Service();
  return !keys_.empty();
}

std::uint8_t Terminal::ReadKey() {
  Service();
  while (keys_.empty()) {
    Flush();
    int timeout = -1;
    if (auto deadline = parser_.EscDeadline()) timeout = MillisecondsUntil(*deadline);
    pollfd fds[2] = {{fd_, POLLIN, 0}, {wakePipe[0], POLLIN, 0}};
    poll(fds, wakePipe[0] >= 0 ? 2 : 1, timeout);
    Service();
  }
  idleStreak_ = false;
  const std::uint8_t byte = keys_.front();
  keys_.pop_front();
  return byte;
}

bool Terminal::PopMouseEvent() {
  if (mouseEvents_.empty()) return false;
  const InputEvent event = mouseEvents_.front();
  mouseEvents_.pop_front();
  mouseRow_ = event.Row;
  mouseCol_ = event.Col;
  mouseButtons_ = event.Buttons;
  return true;
}

MouseRegisters Terminal::CallMouseDriver(MouseRegisters in) {
  MouseRegisters out = in;
  switch (in.AX) {
    case 0:  // reset: a driver only where the terminal reports mice
      NoteOtherCall();
      if (!reportsMice_) return MouseRegisters{0, 0, 0, 0};
      if (!mouseOn_) pendingControl_ += MouseOn;
      mouseOn_ = true;
      pointerLevel_ = -1;
      mouseEvents_.clear();
      mouseButtons_ = 0;
      out.AX = 0xFFFF;
      out.BX = 3;
      return out;
    case 1:  // the terminal draws its own pointer: only the level is kept
      if (pointerLevel_ < 0) ++pointerLevel_;
      return out;
    case 2:
      --pointerLevel_;
      return out;
    case 3: {
      Service();
      if (PopMouseEvent()) {
        idleStreak_ = false;
      } else {
        NothingNew(mouseButtons_ != 0);
        Service();
        PopMouseEvent();
      }
      out.BX = mouseButtons_;
      out.CX = static_cast<std::uint16_t>((mouseCol_ - 1) * 8);
      out.DX = static_cast<std::uint16_t>((mouseRow_ - 1) * 8);
      return out;
    }
    case 4:
      mouseCol_ = std::clamp(in.CX / 8 + 1, 1, ScreenCols);
      mouseRow_ = std::clamp(in.DX / 8 + 1, 1, ScreenRows);
      return out;
    default:
      return out;
  }
}

// --- Speaker and timer -----------------------------------------------------

void Terminal::Sound(unsigned hertz) {
  NoteOtherCall();
  ActOnSignals();
  Flush();
  if (speaker_) speaker_->Tone(hertz);
}

void Terminal::NoSound() {
  NoteOtherCall();
  ActOnSignals();
  Flush();
  if (speaker_) speaker_->Silence();
}

void Terminal::Delay(unsigned milliseconds) {
  NoteOtherCall();
  ActOnSignals();
  Flush();
  timespec until{};
  clock_gettime(CLOCK_MONOTONIC, &until);
  until.tv_sec += static_cast<time_t>(milliseconds / 1000);
  until.tv_nsec += static_cast<long>(milliseconds % 1000) * 1'000'000L;
  if (until.tv_nsec >= 1'000'000'000L) {
    until.tv_sec += 1;
    until.tv_nsec -= 1'000'000'000L;
  }
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) ActOnSignals();
}

// The synthesizer opens its device on a thread of its own.
void Terminal::PrepareSound() {
  if (speaker_) speaker_->Prepare();
}

// --- Program ---------------------------------------------------------------

std::string Terminal::CommandTail() { return tail_; }

void Terminal::Restore() {
  if (restored_) return;
  restored_ = true;
  std::string out = std::move(pendingControl_);
  if (!tooSmall_) out += renderer_.Render(screen_, cursor_);
  if (mouseOn_) out += MouseOff;
  out += "\x1b[0m";
  // The cursor stays where the program placed it, in the shape it last asked for.
  out += "\x1b[" + std::to_string(cursor_.Row) + ';' + std::to_string(cursor_.Col) + 'H';
  if (cursor_.Visible) {
    out += CursorShapeChange();
    out += "\x1b[?25h";
  } else {
    out += "\x1b[?25l";
  }
  WriteAll(out);
  tcflush(fd_, TCIFLUSH);
  tcsetattr(fd_, TCSADRAIN, &saved_);
  crashFd = -1;
  RemoveHandlers();
  if (speaker_) speaker_->Silence();
  speaker_.reset();
  close(fd_);
}

void Terminal::Exit(int code) {
  Restore();
  std::exit(code);
}

void Terminal::RunTimeError(int code, std::string_view report) {
  Restore();
  std::string text(report);
  if (text.empty() || text.back() != '\n') text += '\n';
  [[maybe_unused]] ssize_t n = write(STDERR_FILENO, text.data(), text.size());
  std::exit(code);
}

Files& Terminal::FileServices() {
  NoteOtherCall();
  if (!files_) files_ = std::make_unique<NotingFiles>(MakeHostFiles(), idleStreak_);
  return *files_;
}

}  // namespace tui::platform
