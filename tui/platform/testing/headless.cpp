#include "tui/platform/testing/headless.h"

#include <functional>
#include <utility>

#include "tui/platform/files/forwarding_files.h"

namespace tui::platform {

namespace {
// A program that keeps asking for input this many times in a row with nothing left
// in the script is waiting for good.
constexpr int ExhaustedAfter = 100000;

// The file services with every call counted as work: a caller that keeps the
// reference (a copy loop does) is busy between its key tests just the same.
class BusyFiles final : public ForwardingFiles {
 public:
  BusyFiles(std::unique_ptr<Files> inner, std::function<void()> busy)
      : ForwardingFiles(std::move(inner)), busy_(std::move(busy)) {}

 private:
  DosError Before(const FileCall&) override {
    busy_();
    return DosOk;
  }
  std::function<void()> busy_;
};
}  // namespace

Headless::Headless() = default;
Headless::~Headless() = default;

void Headless::PushChar(std::uint8_t ch) {
  Step step;
  step.Bytes = std::string(1, static_cast<char>(ch));
  script_.push_back(step);
}

void Headless::PushChars(std::string_view chars) {
  for (char c : chars) PushChar(static_cast<std::uint8_t>(c));
}

void Headless::PushExtended(std::uint8_t scanCode) {
  Step step;
  step.Bytes = std::string{'\0', static_cast<char>(scanCode)};
  script_.push_back(step);
}

void Headless::PushMouse(int row, int col, std::uint16_t buttons, int polls) {
  Step step;
  step.IsKey = false;
  step.Row = row;
  step.Col = col;
  step.Buttons = buttons;
  step.Polls = polls < 1 ? 1 : polls;
  script_.push_back(step);
}

void Headless::PushMouseFor(int row, int col, std::uint16_t buttons, unsigned milliseconds) {
  PushMouse(row, col, buttons);
  script_.back().HoldMs = milliseconds;
}

void Headless::PushWheel(int row, int col, int notches, std::uint16_t buttons) {
  PushMouse(row, col, buttons);
  script_.back().Wheel = notches;
}

void Headless::TypeAhead(std::string_view bytes) {
  for (char c : bytes) keyBuffer_.push_back(static_cast<std::uint8_t>(c));
}

bool Headless::ScriptEmpty() const { return script_.empty() && keyBuffer_.empty(); }

std::string Headless::RowText(int row) const {
  std::string text;
  for (int col = 1; col <= ScreenCols; ++col) text.push_back(static_cast<char>(screen_.At(row, col).Ch));
  return text;
}

std::uint8_t Headless::AttrAt(int row, int col) const { return screen_.At(row, col).Attr; }
std::uint8_t Headless::CharAt(int row, int col) const { return screen_.At(row, col).Ch; }

void Headless::SetFileServices(std::unique_ptr<Files> files) {
  // None puts the host's own services back, made on the next use.
  if (!files) {
    files_.reset();
    return;
  }
  files_ = std::make_unique<BusyFiles>(std::move(files), [this] { NoteActivity(); });
}

MemoryFiles& Headless::UseMemoryFiles() {
  auto files = std::make_unique<MemoryFiles>();
  MemoryFiles& memory = *files;
  SetFileServices(std::move(files));
  return memory;
}

int Headless::VideoMode() { return StartVideoMode; }
void Headless::SetTextMode80x25() {}
bool Headless::AnswersEgaQuery() { return EgaAnswers; }
CellBuffer& Headless::Screen() { return screen_; }

void Headless::SetCursorShape(int startLine, int endLine) {
  CursorStart = startLine;
  CursorEnd = endLine;
}

void Headless::PlaceCursor(int row, int col) {
  CursorRow = row;
  CursorCol = col;
}

void Headless::NoteEmptyQuery() {
  if (!script_.empty()) return;
  if (++idleQueries_ > ExhaustedAfter) {
    idleQueries_ = 0;
    throw InputExhausted();
  }
}

void Headless::NoteInputTaken() {
  keyStreak_ = 0;
  emptyKeyTestsInARow_ = 0;
  idleQueries_ = 0;
}

bool Headless::KeyWaiting() {
  if (!keyBuffer_.empty()) return true;
  // Mouse steps nobody polls (the mouse is off) pass by, as a real mouse's moves would:
  // a wait that polls the mouse tests the keyboard at most three times between polls
  // (after a button ended one ReadKeyCode: its last key test, then the next call's
  // typed-ahead test and its first wait test).
  if (++emptyKeyTestsInARow_ >= 4) {
    while (!script_.empty() && !script_.front().IsKey) script_.pop_front();
  }
  // A scripted key arrives while the program waits: on the second empty key test
  // since input was last taken, so the test that drops typed-ahead keys never sees it.
  if (!script_.empty() && script_.front().IsKey && keyStreak_ >= 1) {
    for (char c : script_.front().Bytes) keyBuffer_.push_back(static_cast<std::uint8_t>(c));
    script_.pop_front();
    return true;
  }
  ++keyStreak_;
  NoteEmptyQuery();
  return false;
}

std::uint8_t Headless::ReadKey() {
  if (keyBuffer_.empty()) {
    if (script_.empty() || !script_.front().IsKey) throw InputExhausted();
    for (char c : script_.front().Bytes) keyBuffer_.push_back(static_cast<std::uint8_t>(c));
    script_.pop_front();
  }
  const std::uint8_t byte = keyBuffer_.front();
  keyBuffer_.pop_front();
  NoteInputTaken();
  return byte;
}

MouseRegisters Headless::CallMouseDriver(MouseRegisters in) {
  MouseRegisters out = in;
  switch (in.AX) {
    case 0:  // reset: the pointer is hidden, a level below the shown one
      DriverShowLevel = -1;
      out.AX = MouseInstalled ? 0xFFFF : 0;
      out.BX = MouseInstalled ? 3 : 0;
      break;
    case 1:
      if (DriverShowLevel < 0) ++DriverShowLevel;
      break;
    case 2:
      --DriverShowLevel;
      break;
    case 3: {
      ++PollCount;
      emptyKeyTestsInARow_ = 0;
      if (mouse_.HoldMs > 0 && NowMs < mouseUntilMs_) {
        // a timed step holds
      } else if (mouse_.HoldMs == 0 && mousePollsLeft_ > 0) {
        --mousePollsLeft_;
      } else if (!script_.empty() && !script_.front().IsKey) {
        TakeMouseStep();
      } else {
        NoteEmptyQuery();
      }
      out = PointerState(in, mouse_.Buttons, {mouse_.Row, mouse_.Col}, std::exchange(wheel_, 0));
      break;
    }
    case 4: {
      const PointerCell cell = CellOfPosition(in);
      mouse_.Row = cell.Row;
      mouse_.Col = cell.Col;
      break;
    }
    default:
      break;
  }
  return out;
}

void Headless::TakeMouseStep() {
  mouse_ = script_.front();
  script_.pop_front();
  mousePollsLeft_ = mouse_.Polls - 1;
  mouseUntilMs_ = NowMs + mouse_.HoldMs;
  wheel_ = mouse_.Wheel;
  NoteInputTaken();
  // A notch ends the wait it came in, and no release follows it: the key test that
  // closes that wait is not yet the next wait, where a scripted key arrives.
  if (mouse_.Wheel != 0) keyStreak_ = -1;
}

// Any other platform call between two key tests means the program is busy, not
// waiting: a scripted key then waits for a wait of its own.
void Headless::NoteActivity() { keyStreak_ = 0; }

void Headless::Sound(unsigned hertz) {
  NoteActivity();
  SpeakerLog.push_back({NowMs, hertz});
}

void Headless::NoSound() {
  NoteActivity();
  SpeakerLog.push_back({NowMs, 0});
}

void Headless::Delay(unsigned milliseconds) {
  NoteActivity();
  NowMs += milliseconds;
}

std::string Headless::CommandTail() { return Tail; }

std::vector<std::string> Headless::Arguments() {
  std::vector<std::string> words;
  std::size_t at = 0;
  while ((at = Tail.find_first_not_of(' ', at)) != std::string::npos) {
    const std::size_t end = Tail.find(' ', at);
    words.push_back(Tail.substr(at, end - at));
    at = end;
  }
  return words;
}

bool Headless::WriteStream(OutputStream stream, std::string_view text) {
  (stream == OutputStream::Output ? StandardOutput : StandardError).append(text);
  return true;
}

void Headless::Exit(int code) { throw ProgramExit{code, {}}; }

void Headless::RunTimeError(int code, std::string_view report) {
  throw ProgramExit{code, std::string(report)};
}

Files& Headless::FileServices() {
  NoteActivity();
  if (!files_) SetFileServices(MakeHostFiles());
  return *files_;
}

}  // namespace tui::platform
