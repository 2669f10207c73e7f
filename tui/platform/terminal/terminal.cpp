#include "tui/platform/terminal/terminal.h"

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
#include <utility>

#include "tui/platform/cp437.h"
#include "tui/platform/files/forwarding_files.h"
#include "tui/platform/terminal/signals.h"
#include "tui/platform/terminal/terminal_modes.h"

namespace tui::platform {

namespace {

using namespace std::chrono_literals;

// The program's screens all end by row 24, so a terminal of 24 rows shows them whole.
constexpr int FewestRows = ScreenRows - 1;

timespec MonotonicTime(std::chrono::steady_clock::time_point when) {
  // The steady clock is CLOCK_MONOTONIC.
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(when.time_since_epoch()).count();
  timespec t{};
  t.tv_sec = static_cast<time_t>(ns / 1'000'000'000);
  t.tv_nsec = static_cast<long>(ns % 1'000'000'000);
  return t;
}

int MillisecondsUntil(std::chrono::steady_clock::time_point when) {
  const auto now = std::chrono::steady_clock::now();
  if (when <= now) return 0;
  // Round up, so the wait never ends just before the moment.
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(when - now).count();
  return static_cast<int>(std::min<long long>(ms, 60'000));
}

// Sleeps in poll() on the terminal and the wake pipe, up to Timeout ms (-1: no limit).
void PollInput(int fd, int timeout) {
  pollfd fds[2] = {{fd, POLLIN, 0}, {WakeFd(), POLLIN, 0}};
  poll(fds, WakeFd() >= 0 ? 2 : 1, timeout);
}

}  // namespace

// The host's file services; every call counts as work between two input queries.
class Terminal::NotingFiles final : public ForwardingFiles {
 public:
  NotingFiles(std::unique_ptr<Files> inner, bool& idleStreak)
      : ForwardingFiles(std::move(inner)), idle_(idleStreak) {}

 private:
  DosError Before(const FileCall&) override {
    idle_ = false;
    return DosOk;
  }

  bool& idle_;
};

std::unique_ptr<Terminal> Terminal::Open(int argc, char** argv) {
  const int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  termios saved{};
  if (fd < 0 || tcgetattr(fd, &saved) != 0) {
    std::fprintf(stderr, "%s: needs a terminal (/dev/tty: %s)\n", argc > 0 ? argv[0] : "dialshift",
                 std::strerror(errno));
    std::exit(1);
  }
  return std::unique_ptr<Terminal>(new Terminal(fd, saved, ArgumentWords(argc, argv)));
}

Terminal::Terminal(int fd, const termios& saved, std::vector<std::string> words)
    : fd_(fd),
      caps_(TerminalCapabilities::Of(TerminalEnvironment::FromProcess())),
      words_(std::move(words)),
      renderer_(caps_.Colours),
      parser_(InputParser::EscDelayFromEnvironment()) {
  InstallSignalHandlers(fd_, saved, CrashReset(caps_));
  rawMode_.emplace(fd_, saved);

  speaker_ = OpenSpeaker();
  // The screen taken and cleared goes out with the first frame, in the same write.
  pendingScreen_ = TakeScreen(caps_);
  CheckSize();
}

Terminal::~Terminal() { Restore(); }

std::unique_ptr<Platform> OpenTerminal(int argc, char** argv) { return Terminal::Open(argc, argv); }

// --- Display ---------------------------------------------------------------

int Terminal::VideoMode() { return caps_.VideoMode(); }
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
  if (!caps_.CursorShapes || !cursor_.Visible || sentUnderline_ == underline_) return "";
  sentUnderline_ = underline_;
  return underline_ ? "\x1b[4 q" : "\x1b[2 q";
}

void Terminal::PlaceCursor(int row, int col) {
  cursor_.Row = std::clamp(row, 1, ScreenRows);
  cursor_.Col = std::clamp(col, 1, ScreenCols);
}

// --- Output ----------------------------------------------------------------

void Terminal::Flush() {
  // One buffer, kept from flush to flush, takes the whole write.
  std::string& out = output_;
  out.clear();
  out += pendingScreen_;
  out += pendingControl_;
  pendingScreen_.clear();
  pendingControl_.clear();
  if (!tooSmall_) {
    const std::string shapeChange = CursorShapeChange();
    AppendFrame(out, shapeChange);
  }
  // Nothing new is nothing sent, and the frame clock keeps the time of the last frame.
  if (out.empty()) return;
  WriteAll(out);
  pacer_.Sent(Clock::now());
}

void Terminal::AppendFrame(std::string& out, std::string_view before) {
  const std::size_t start = out.size();
  if (caps_.SynchronizedUpdates) out += FrameBegin;
  const std::size_t body = out.size();
  out += before;
  renderer_.RenderOnto(out, screen_, cursor_);
  // The frame goes out in one write, whole between the marks; no frame, no marks.
  if (out.size() == body) out.resize(start);
  else if (caps_.SynchronizedUpdates) out += FrameEnd;
}

bool Terminal::FramePending() const {
  return !pendingScreen_.empty() || !pendingControl_.empty() || (!tooSmall_ && renderer_.Damaged(screen_));
}

void Terminal::FlushIfFrameDue() {
  if (FramePending() && pacer_.Due(Clock::now())) Flush();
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
  const bool small = known && (size.ws_col < ScreenCols || size.ws_row < FewestRows);
  renderer_.ShowRows(known && size.ws_row < ScreenRows ? FewestRows : ScreenRows);
  // Every resize paints everything again: the terminal may have moved or cut the text.
  pendingScreen_ += renderer_.Clear();
  if (small) {
    std::string notice = "The screen needs 80 x 24; please enlarge the terminal.";
    if (notice.size() > size.ws_col) notice.resize(size.ws_col);
    pendingScreen_ += notice;
  }
  tooSmall_ = small;
}

// --- Input -----------------------------------------------------------------

void Terminal::ActOnSignals() {
  DrainWakePipe();
  if (const int sig = StopSignal(); sig != 0) {
    // Between two file operations: no half-written temporary file stays behind.
    RunStopCleanup();
    Restore();
    std::exit(128 + sig);
  }
  if (const int sig = TakeJobStop(); sig != 0) Suspend(sig);
  if (TakeContinue()) Resume();  // stopped by a signal the program never saw (SIGSTOP)
  if (TakeResize()) {
    CheckSize();
    Flush();
  }
}

bool Terminal::InForeground() const {
  const pid_t group = tcgetpgrp(fd_);
  return group < 0 || group == getpgrp();
}

// Only the foreground may touch the terminal: a background job that does is
// stopped by the kernel (SIGTTOU).
void Terminal::Suspend(int sig) {
  if (InForeground()) {
    // A screen taken but not yet shown is shown first, so what is given back is right.
    WriteAll(std::exchange(pendingScreen_, {}) + GiveBack());
    rawMode_->Leave();
  }
  StopAs(sig);
  TakeContinue();
  Resume();
}

void Terminal::Resume() {
  // Continued in the background (bg): wait for the foreground, stopped as a job
  // that wants the terminal.
  while (!InForeground()) StopAs(SIGTTOU);
  TakeContinue();
  rawMode_->Enter();
  pendingScreen_ = TakeScreen(caps_);
  pendingControl_ = mouseOn_ ? MouseOn : "";
  sentUnderline_.reset();
  CheckSize();
  Flush();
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
    NoteHangUp();
    return;
  }
}

void Terminal::TakeEvents() {
  while (auto event = parser_.Take(Clock::now())) {
    if (event->Type == InputEvent::Kind::Key || mouseOn_) input_.Add(*event);
  }
}

void Terminal::Service() {
  ActOnSignals();
  ReadAvailable();
  ActOnSignals();
  TakeEvents();
}

bool Terminal::NothingNew(bool maySleep) {
  // The screen is in motion while the program draws between queries or a mouse
  // button is held; otherwise the program is about to wait for the user.
  const bool drawing = pacer_.DrawnSinceLastQuery(screen_);
  if (pacer_.SendNow(FramePending(), drawing || mouseButtons_ != 0, Clock::now())) Flush();
  const bool sleep = idleStreak_ && maySleep;
  if (sleep) WaitForEvents(drawing);
  idleStreak_ = true;
  return sleep;
}

void Terminal::WaitForEvents(bool drawing) {
  int timeout = -1;
  if (auto deadline = parser_.EscDeadline()) timeout = MillisecondsUntil(*deadline);
  if (auto frame = pacer_.WaitUntil(FramePending(), drawing, mouseButtons_ != 0, Clock::now())) {
    const int untilFrame = MillisecondsUntil(*frame);
    timeout = timeout < 0 ? untilFrame : std::min(timeout, untilFrame);
  }
  PollInput(fd_, timeout);
  FlushIfFrameDue();
}

bool Terminal::KeyWaiting() {
  Service();
  if (input_.KeyWaiting()) {
    idleStreak_ = false;
    return true;
  }
  // A mouse report not yet taken (a second notch of the wheel, a second click, read
  // with the first) is news for the driver's poll that follows this key test: no
  // sleep until the next input may come before it.
  if (input_.MouseWaiting()) {
    idleStreak_ = false;
    return false;
  }
  // After a sleep the answer stays no, and what came during it is for the next query:
  // a loop that drops the keys typed ahead ends on its first no, and must not be
  // handed the key typed after it (one that follows a wait for the mouse's release).
  if (NothingNew(true)) {
    idleStreak_ = false;
    return false;
  }
  Service();
  return input_.KeyWaiting();
}

std::uint8_t Terminal::ReadKey() {
  Service();
  while (!input_.KeyWaiting()) {
    Flush();
    int timeout = -1;
    if (auto deadline = parser_.EscDeadline()) timeout = MillisecondsUntil(*deadline);
    PollInput(fd_, timeout);
    Service();
  }
  idleStreak_ = false;
  return input_.TakeKey();
}

bool Terminal::PopMouseEvent() {
  const auto event = input_.TakeMouse();
  if (!event) return false;
  pointer_ = {event->Row, event->Col};
  if (event->Buttons != mouseButtons_) pacer_.ButtonsChanged();
  mouseButtons_ = event->Buttons;
  wheel_ = AddWheelNotches(wheel_, event->Wheel);
  return true;
}

MouseRegisters Terminal::CallMouseDriver(MouseRegisters in) {
  MouseRegisters out = in;
  switch (in.AX) {
    case 0:  // reset: a driver only where the terminal reports mice
      NoteOtherCall();
      if (!caps_.ReportsMice) return MouseRegisters{0, 0, 0, 0};
      if (!mouseOn_) pendingControl_ += MouseOn;
      mouseOn_ = true;
      pointerLevel_ = -1;
      input_.ClearMouse();
      mouseButtons_ = 0;
      wheel_ = 0;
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
        // A report that ended a sleep is news: the next query answers at once.
        if (PopMouseEvent()) idleStreak_ = false;
      }
      const int wheel = std::exchange(wheel_, 0);
      return PointerState(in, mouseButtons_, pointer_, wheel);
    }
    case 4:
      pointer_ = CellOfPosition(in);
      return out;
    default:
      return out;
  }
}

// --- Speaker and timer -----------------------------------------------------

// The picture goes out with each tone that starts and each that ends, so what is
// seen and heard keep together; a change of pitch, or a silence while none
// sounds, sends nothing.
void Terminal::Sound(unsigned hertz) {
  NoteOtherCall();
  ActOnSignals();
  if (!speaker_) return;
  if (!speaker_->Sounding()) Flush();
  speaker_->Tone(hertz);
}

void Terminal::NoSound() {
  NoteOtherCall();
  ActOnSignals();
  if (!speaker_) return;
  if (speaker_->Sounding()) Flush();
  speaker_->Silence();
}

// A pause is part of an animation or shows what was drawn before it: a pending
// frame goes out at once when the frame clock lets it, else as soon as it does
// during the pause.
void Terminal::Delay(unsigned milliseconds) {
  NoteOtherCall();
  ActOnSignals();
  const auto end = Clock::now() + std::chrono::milliseconds(milliseconds);
  for (;;) {
    FlushIfFrameDue();
    const auto wake = FramePending() ? std::min(end, pacer_.NextFrame(Clock::now())) : end;
    const timespec until = MonotonicTime(wake);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) ActOnSignals();
    if (wake == end) return;
  }
}

std::uint64_t Terminal::Milliseconds() { return SteadyMilliseconds(); }

// The synthesizer opens its device on a thread of its own.
void Terminal::PrepareSound() {
  if (speaker_) speaker_->Prepare();
}

// --- Program ---------------------------------------------------------------

std::string Terminal::CommandTail() { return CommandTailOf(words_); }
std::vector<std::string> Terminal::Arguments() { return words_; }
bool Terminal::WriteStream(OutputStream stream, std::string_view text) { return WriteStandardStream(stream, text); }

std::string Terminal::GiveBack() {
  pendingControl_.clear();  // a mouse switched on and not yet told goes unsaid
  std::string out;
  // Without a screen of its own the program leaves its last screen, and the cursor
  // where it placed it.
  if (!caps_.AlternateScreen) {
    if (!tooSmall_) out += renderer_.Render(screen_, CursorState{cursor_.Row, cursor_.Col, false});
    out += "\x1b[" + std::to_string(std::min(cursor_.Row, renderer_.Rows())) + ';' + std::to_string(cursor_.Col) + 'H';
  }
  out += GiveBackScreen(caps_, mouseOn_, sentUnderline_.has_value());
  renderer_.Invalidate();
  return out;
}

void Terminal::SetClosingLine(std::string_view text) { closingLine_ = text; }

void Terminal::Restore() {
  if (restored_) return;
  restored_ = true;
  // A screen taken but not yet shown goes out first, so what follows is right.
  std::string out = std::exchange(pendingScreen_, {});
  // The last screen (the farewell wipe's end) is shown on the program's own screen
  // before the shell's comes back.
  if (caps_.AlternateScreen && !tooSmall_) AppendFrame(out, "");
  out += GiveBack();
  if (caps_.AlternateScreen && !closingLine_.empty()) out += Cp437TextToUtf8(closingLine_) + "\r\n";
  WriteAll(out);
  rawMode_->Restore();
  RemoveSignalHandlers();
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
  // The report may name a path: shown glyph by glyph, as the screen shows it, so no
  // byte of it reaches the terminal as a control.
  std::string text = PrintableUtf8(report) + '\n';
  [[maybe_unused]] ssize_t n = write(STDERR_FILENO, text.data(), text.size());
  std::exit(code);
}

Files& Terminal::FileServices() {
  NoteOtherCall();
  if (!files_) files_ = std::make_unique<NotingFiles>(MakeHostFiles(), idleStreak_);
  return *files_;
}

}  // namespace tui::platform
