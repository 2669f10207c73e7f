// The platform of the real program: the 80x25 screen drawn at the top-left of the
// controlling terminal, keys and mouse reports read from it, the speaker on the sound
// card, the files on the host. A terminal of 24 rows shows rows 1 to 24 (the
// program's screens all leave row 25 blank); a smaller one shows a notice.
//
// The terminal is put in raw mode for the run, on its alternate screen where it has
// one, and given back as it was on every way out: Exit, RunTimeError, the end of
// main (the destructor), SIGINT/SIGTERM/SIGHUP/SIGQUIT (acted on at the next input
// query, Delay or Sound, exit code 128 + signal) and a hang-up of the terminal: the
// shell's screen, its colours, the cursor shown in its own shape, and then the
// closing line the program set. A crash signal restores the settings with
// async-signal-safe calls and dies of the signal. A job-control stop (SIGTSTP,
// SIGTTIN, SIGTTOU) gives the terminal back the same way and stops; the continue
// takes it again and paints the whole screen. Both happen at a service point, never
// in the middle of a file operation.
//
// The kit polls; the terminal makes those polls cheap: what was drawn goes out as
// one write as soon as the program waits for input (while the screen keeps
// changing, at most one frame every 16 ms: see FramePacer), and the second input
// query in a row that finds nothing new, with no other call between, sleeps in
// poll() until input arrives, a pending Esc settles, or, while a frame waits to be
// shown or the program keeps drawing, the next frame. Only a key test, or a mouse
// query while a button is held, sleeps: a loop that waits for the release ends on
// its first no, and the key test that follows it (which drops the keys typed
// ahead) must not be given a key typed while it slept.
#pragma once

#include <termios.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tui/platform/terminal/frame_pacer.h"
#include "tui/platform/terminal/input_parser.h"
#include "tui/platform/terminal/input_queue.h"
#include "tui/platform/platform.h"
#include "tui/platform/terminal/raw_mode.h"
#include "tui/platform/terminal/renderer.h"
#include "tui/platform/sound/speaker_device.h"
#include "tui/platform/terminal/terminal_capabilities.h"

namespace tui::platform {

class Terminal final : public Platform {
 public:
  // Opens the controlling terminal and sets it up; ends the program with a message
  // on standard error and exit code 1 when there is none.
  static std::unique_ptr<Terminal> Open(int argc, char** argv);
  ~Terminal() override;
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  int VideoMode() override;
  void SetTextMode80x25() override;
  bool AnswersEgaQuery() override;
  CellBuffer& Screen() override;
  void SetCursorShape(int startLine, int endLine) override;
  void PlaceCursor(int row, int col) override;
  bool KeyWaiting() override;
  std::uint8_t ReadKey() override;
  MouseRegisters CallMouseDriver(MouseRegisters in) override;
  void Sound(unsigned hertz) override;
  void NoSound() override;
  void Delay(unsigned milliseconds) override;
  std::uint64_t Milliseconds() override;
  void PrepareSound() override;
  std::string CommandTail() override;
  void SetClosingLine(std::string_view text) override;
  std::vector<std::string> Arguments() override;
  bool WriteStream(OutputStream stream, std::string_view text) override;
  [[noreturn]] void Exit(int code) override;
  [[noreturn]] void RunTimeError(int code, std::string_view report) override;
  Files& FileServices() override;

 private:
  using Clock = std::chrono::steady_clock;
  class NotingFiles;

  Terminal(int fd, const termios& saved, std::vector<std::string> words);

  // Signals, a resize, and the bytes that arrived, turned into keys and mouse reports.
  void Service();
  void ActOnSignals();
  void ReadAvailable();
  void TakeEvents();
  // An input query found nothing new: send the pending frame as the pacer says; on
  // the second such query in a row, sleep until something happens, if MaySleep.
  // True when it slept.
  bool NothingNew(bool maySleep);
  void WaitForEvents(bool drawing);
  // Sleeps in poll() on the terminal and the wake pipe, up to Timeout ms (-1: until
  // input or a signal comes).
  void PollInput(int timeout);
  void MarkIdleForTests();
  void NoteOtherCall() { idleStreak_ = false; }
  bool PopMouseEvent();

  void Flush();
  std::string CursorShapeChange();
  // Before and the cells' changes added to Out as one frame, between the marks of
  // a synchronized update where the terminal takes them; nothing when nothing changed.
  void AppendFrame(std::string& out, std::string_view before);
  // Whether drawn cells or mode changes wait to go out.
  bool FramePending() const;
  void FlushIfFrameDue();
  void WriteAll(const std::string& bytes);
  // The terminal's size: the clear, and the notice where it is too small, wait in
  // the pending screen.
  void CheckSize();
  // The bytes that give the terminal back as it was (see terminal_modes.h).
  std::string GiveBack();
  void Restore();
  void Suspend(int sig);
  void Resume();
  bool InForeground() const;

  int fd_;
  const TerminalCapabilities caps_;
  std::optional<RawMode> rawMode_;
  std::vector<std::string> words_;

  CellBuffer screen_;
  Renderer renderer_;
  std::string closingLine_;  // code page 437
  CursorState cursor_;
  bool underline_ = true;
  std::optional<bool> sentUnderline_;  // the shape the terminal was last told
  // The screen taken and cleared, and the notice of a terminal too small: these go
  // out first with the next write, the next flush's or the last one's.
  std::string output_;  // the bytes of a flush, in a buffer that keeps its size
  std::string pendingScreen_;
  std::string pendingControl_;  // mode changes that go out with the next flush
  FramePacer pacer_;
  bool tooSmall_ = false;

  InputParser parser_;
  InputQueue input_;
  PointerCell pointer_;
  std::uint16_t mouseButtons_ = 0;
  int wheel_ = 0;  // notches not yet answered by function 3
  bool mouseOn_ = false;
  int pointerLevel_ = -1;
  bool idleStreak_ = false;  // the last input query found nothing new
  const bool idleMarks_;      // MarkIdleForTests speaks
  std::uint64_t inputBytes_ = 0;  // read from the terminal so far

  std::unique_ptr<SpeakerDevice> speaker_;
  std::unique_ptr<NotingFiles> files_;
  bool restored_ = false;
};

}  // namespace tui::platform
