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

// The width probe: a double line of the main frame's top edge, where its first frame
// shows the same glyph.
constexpr int ProbeRow = 3, ProbeCol = 2;
constexpr std::uint8_t ProbeGlyph = 0xCD;
// DECXCPR: answered as CSI ? row ; col R, which tells no key apart; DSR 6's answer
// (CSI row ; col R) is also F3 with modifiers.
constexpr char CursorPositionRequest[] = "\x1b[?6n";
// How long the end waits for an answer still to come, beyond the Esc delay.
constexpr auto ReportPatience = std::chrono::milliseconds(100);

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
  NotingFiles(std::unique_ptr<Files> inner, WaitRules& rules) : ForwardingFiles(std::move(inner)), rules_(rules) {}

 private:
  DosError Before(const FileCall&) override {
    rules_.OtherCall();
    return DosOk;
  }

  WaitRules& rules_;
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
      renderer_(caps_.Colours, GlyphEncoding::FromLocale(caps_.LinuxConsole)),
      parser_(InputParser::EscDelayFromEnvironment(), caps_.HoldsLoneEsc ? EscThenKey::IsTwoKeys : EscThenKey::IsAlt),
      idleMarks_(std::getenv("DIALSHIFT_IDLE_MARKS") != nullptr) {
  // A crash may come while G0 holds the line-drawing set.
  InstallSignalHandlers(fd_, saved, AsciiSet + CrashReset(caps_));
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

void Terminal::Flush(bool moving) {
  // One buffer, kept from flush to flush, takes the whole write.
  std::string& out = output_;
  out.clear();
  out += pendingScreen_;
  out += pendingControl_;
  pendingScreen_.clear();
  pendingControl_.clear();
  const std::size_t beforeFrame = out.size();
  if (!tooSmall_) {
    // The cursor's shape, then the cells' changes as one frame, between the marks
    // of a synchronized update where the terminal takes them and the frame is
    // large enough to tear; nothing when nothing changed.
    out += CursorShapeChange();
    renderer_.RenderOnto(out, screen_, cursor_, SyncMarks());
  }
  // Nothing new is nothing sent, and the frame clock keeps the time of the last frame.
  if (out.empty()) return;
  const auto now = Clock::now();
  if (out.size() > beforeFrame && !asked_) {
    // After the first screen: what the terminal knows, without waiting for it.
    asked_ = true;
    if (caps_.SynchronizedUpdates) out += AskSyncMode;
    out += AskAttributes;
    pacer_.Sent(now, false);
    pacer_.Asked(now);
  } else if (pacer_.Sent(now, moving)) {
    out += AskAttributes;
  }
  WriteAll(out);
}

// Once the terminal has shown the first screen (its answer to the request for its
// attributes sent with it says so) and the program waits for the user: the width
// probe, and the two cells it drew and the cursor put right again at once. The
// first screen waits for nothing, and a terminal that answers no request is not
// asked either.
void Terminal::AskWidthOnce() {
  // Only UTF-8 sends glyphs whose width the terminal may take as two; the first
  // screen goes out without waiting for the answer.
  // Asked where the terminal is of the xterm kind, which answers it.
  if (!pacer_.Answers() || restored_ || widthAsked_ || tooSmall_ || !caps_.AlternateScreen ||
      renderer_.Encoding().Charset() != LocaleCharset::Utf8 || renderer_.Encoding().Narrow())
    return;
  widthAsked_ = true;
  probeAwaited_ = true;
  std::string out = renderer_.Probe(screen_, ProbeRow, ProbeCol, ProbeGlyph) + CursorPositionRequest;
  renderer_.RenderOnto(out, screen_, cursor_, false);
  WriteAll(out);
}

bool Terminal::FramePending() const {
  return !pendingScreen_.empty() || !pendingControl_.empty() || (!tooSmall_ && renderer_.Damaged(screen_));
}

// A frame of the screen in motion (an animation paced by Delay, a picture that
// goes with a tone), when the pacer lets it out.
void Terminal::FlushIfFrameDue() {
  if (FramePending() && pacer_.Due(Clock::now())) Flush(true);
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

void Terminal::TakeCursorReport(const InputEvent& report) {
  if (!probeAwaited_) return;
  const bool wide = report.Row == ProbeRow && report.Col == ProbeCol + 2;
  probeAwaited_ = false;
  if (!wide) return;
  // The frames broke: every glyph again, the ambiguous ones in narrow forms.
  renderer_.SetEncoding(GlyphEncoding::Utf8Narrow());
  pendingScreen_ += renderer_.Clear();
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
    Flush(false);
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
    // Answers on their way are read here, so none reaches the shell as typed input.
    CollectAnswer();
    AwaitCursorReport();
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
  Flush(false);
}

bool Terminal::ReadAvailable() {
  char buffer[4096];
  for (int reads = 0; reads < 64; ++reads) {
    pollfd in{fd_, POLLIN, 0};
    if (poll(&in, 1, 0) <= 0 || !(in.revents & (POLLIN | POLLHUP | POLLERR))) return true;
    const ssize_t n = read(fd_, buffer, sizeof buffer);
    if (n > 0) {
      inputBytes_ += static_cast<std::uint64_t>(n);
      parser_.Push(std::string_view(buffer, static_cast<std::size_t>(n)), Clock::now());
      continue;
    }
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return true;
    // End of input or an I/O error: the terminal hung up.
    NoteHangUp();
    return false;
  }
  return true;
}

template <typename Awaited>
bool Terminal::ReadAnswersWhile(Awaited awaited, Clock::time_point until) {
  while (awaited() && Clock::now() < until) {
    DrainWakePipe();  // the signal's flag stays; only its wake-up would end each poll at once
    PollInput(fd_, MillisecondsUntil(until));
    if (!ReadAvailable()) return false;
    TakeEvents();
  }
  return true;
}

void Terminal::CollectAnswer() {
  using namespace std::chrono_literals;
  // A terminal that has answered before answers this one too once it has caught
  // up; one that never has may not answer at all, and gets a short while.
  const auto until = Clock::now() + (pacer_.Answers() ? 2000ms : 250ms);
  if (!ReadAnswersWhile([this] { return pacer_.RequestOutstanding(); }, until)) return;
  pacer_.GiveUpAnswer();
}

bool Terminal::TakeEvents() {
  bool stopTyped = false;
  while (auto event = parser_.Take(Clock::now())) {
    if (event->Type == InputEvent::Kind::Reply) {
      TakeReply(*event);
    } else if (event->Type == InputEvent::Kind::Key && event->Ch == 26) {
      RaiseTerminalStop();
      stopTyped = true;
    } else if (event->Type == InputEvent::Kind::Key || mouseOn_) {
      input_.Add(*event);
    }
  }
  return stopTyped;
}

void Terminal::TakeReply(const InputEvent& reply) {
  if (reply.Reply == InputEvent::Answer::CursorPosition) {
    TakeCursorReport(reply);
  } else if (reply.Reply == InputEvent::Answer::ModeState && reply.Mode == 2026) {
    // Set or reset, or fixed either way: the terminal knows the mode; 0 says it does
    // not, and one that can never be set has no use for the marks.
    syncMarks_ = reply.State >= 1 && reply.State <= 3;
  } else if (reply.Reply == InputEvent::Answer::DeviceAttributes) {
    // The terminal has shown the first screen, which the first request went out
    // with: the width may be asked now.
    pacer_.Answered(Clock::now());
  }
}

void Terminal::RaiseTerminalStop() {
  // To the foreground job, as the terminal sends it: a shell waits for all of its
  // processes to stop. Where the stop was ignored from the start (no job control),
  // nothing happens, as with the terminal's own Ctrl+Z.
  const pid_t group = tcgetpgrp(fd_);
  kill(group > 0 ? -group : 0, SIGTSTP);
}

void Terminal::Service() {
  ActOnSignals();
  ReadAvailable();
  ActOnSignals();
  // A stop typed is acted on at once, as a signal is at this point.
  if (TakeEvents()) ActOnSignals();
}

WaitRules::Scene Terminal::Scene() {
  WaitRules::Scene scene;
  scene.FramePending = FramePending();
  scene.Drawing = pacer_.DrawnSinceLastQuery(screen_);
  scene.Still = pacer_.StillFor(2);
  scene.Held = mouseButtons_ != 0;
  scene.LoneEscHeld = parser_.HoldsLoneEsc();
  scene.EscDeadline = parser_.EscDeadline();
  return scene;
}

bool Terminal::Follow(const WaitRules::Step& step) {
  if (step.SettleEsc) {
    if (auto esc = parser_.TakeLoneEsc()) input_.Add(*esc);
    return true;
  }
  if (step.SendFrame) Flush(step.Moving);
  if (step.Sleep) {
    SleepForInput(step.WakeBy);
    FlushIfFrameDue();
  }
  return false;
}

void Terminal::SleepForInput(std::optional<Clock::time_point> until) {
  if (until) {
    PollInput(fd_, MillisecondsUntil(*until));
    return;
  }
  // Nothing to time: the sleep lasts until input (or a signal) comes. With no frame
  // pending either, this is the terminal idle, waiting for the user.
  AskWidthOnce();
  MarkIdleForTests();
  PollInput(fd_, -1);
}

// The tests that drive the whole program in a pseudo-terminal must know when the
// keys they typed have been read and answered. With DIALSHIFT_IDLE_MARKS set, every
// sleep that only input can end (nothing left to show, no Esc or frame to wait for)
// is announced on the terminal as an APC string, which terminals ignore:
// ESC _ "dialshift-idle N" ESC \, N the bytes read from the terminal so far but for
// its answers to the program's requests, which the test does not know of.
void Terminal::MarkIdleForTests() {
  if (!idleMarks_) return;
  WriteAll("\x1b_dialshift-idle " + std::to_string(inputBytes_ - parser_.ReplyBytes()) + "\x1b\\");
}

bool Terminal::KeyWaiting() {
  Service();
  if (input_.KeyWaiting()) {
    rules_.InputFound();
    return true;
  }
  // A mouse report not yet taken (a second notch of the wheel, a second click, read
  // with the first) is news for the driver's poll that follows this key test: no
  // sleep until the next input may come before it.
  if (input_.MouseWaiting()) {
    rules_.InputFound();
    return false;
  }
  // Nothing new: the answer is no, and what comes during a sleep, or after the
  // frame this query sent, is for the next query.
  if (Follow(rules_.KeyTestFindsNothing(Scene(), Clock::now()))) return input_.KeyWaiting();
  return false;
}

std::uint8_t Terminal::ReadKey() {
  Service();
  while (!input_.KeyWaiting()) {
    Flush(false);
    SleepForInput(parser_.EscDeadline());
    Service();
  }
  rules_.InputFound();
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
        rules_.InputFound();
      } else {
        Follow(rules_.MousePollFindsNothing(Scene(), Clock::now()));
        Service();
        // A report that ended a sleep is news: the next query answers at once.
        if (PopMouseEvent()) rules_.InputFound();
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

// The picture goes out with each tone that starts and each that ends, as the frame
// clock lets it, so what is seen and heard keep together; a change of pitch, or a
// silence while none sounds, sends nothing.
void Terminal::Sound(unsigned hertz) {
  NoteOtherCall();
  ActOnSignals();
  if (!speaker_) return;
  if (!speaker_->Sounding()) FlushIfFrameDue();
  speaker_->Tone(hertz);
}

void Terminal::NoSound() {
  NoteOtherCall();
  ActOnSignals();
  if (!speaker_) return;
  if (speaker_->Sounding()) FlushIfFrameDue();
  speaker_->Silence();
}

// A pause is part of an animation or shows what was drawn before it: a pending
// frame goes out at once when the pacer lets it, else as soon as it does during
// the pause. While a request for the terminal's attributes is unanswered, the
// pause listens for the answer; the keys that come meanwhile wait in the queue.
void Terminal::Delay(unsigned milliseconds) {
  NoteOtherCall();
  ActOnSignals();
  const auto end = Clock::now() + std::chrono::milliseconds(milliseconds);
  for (;;) {
    FlushIfFrameDue();
    const auto now = Clock::now();
    if (now >= end) return;
    auto wake = end;
    if (FramePending())
      if (auto frame = pacer_.NextFrame(now)) wake = std::min(end, *frame);
    if (pacer_.RequestOutstanding()) {
      PollInput(fd_, MillisecondsUntil(wake));
      Service();
      continue;
    }
    const timespec until = MonotonicTime(wake);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) ActOnSignals();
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
  if (renderer_.Encoding().Designates()) out += AsciiSet;
  out += GiveBackScreen(caps_, mouseOn_, sentUnderline_.has_value());
  renderer_.Invalidate();
  return out;
}

void Terminal::SetClosingLine(std::string_view text) { closingLine_ = text; }

// An answer still on its way would reach the shell as typed text: it is waited for
// a little (and what comes with it dropped, as keys typed ahead are).
void Terminal::AwaitCursorReport() {
  const auto until = Clock::now() + ReportPatience + parser_.EscDelay();
  // A stop signal does not cut the wait short: the exit it asks for would leave the
  // answer to the shell. The wait is short and ends on a hang-up.
  ReadAnswersWhile([this] { return probeAwaited_; }, until);
  // Not come by now, it is not waited for again (at the next stop).
  probeAwaited_ = false;
}

void Terminal::Restore() {
  if (restored_) return;
  AwaitCursorReport();
  restored_ = true;
  // A screen taken but not yet shown goes out first, so what follows is right. The
  // last screen drawn (the farewell wipe's end) is not sent: leaving the alternate
  // screen would drop it on arrival.
  std::string out = std::exchange(pendingScreen_, {});
  out += GiveBack();
  if (caps_.AlternateScreen && !closingLine_.empty()) out += renderer_.Encoding().Text(closingLine_) + "\r\n";
  WriteAll(out);
  CollectAnswer();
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
  std::string text = renderer_.Encoding().Text(Utf8ToCp437(report, '?')) + '\n';
  [[maybe_unused]] ssize_t n = write(STDERR_FILENO, text.data(), text.size());
  std::exit(code);
}

Files& Terminal::FileServices() {
  NoteOtherCall();
  if (!files_) files_ = std::make_unique<NotingFiles>(MakeHostFiles(), rules_);
  return *files_;
}

}  // namespace tui::platform
