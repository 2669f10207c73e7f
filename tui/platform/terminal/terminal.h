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
// changing, at most one frame every 16 ms, and over a link that is behind, none
// until the terminal has shown the one before: see FramePacer), and an input query
// that finds nothing new sleeps in poll() as WaitRules say, until input arrives, a
// pending Esc settles or the next frame is due. The terminal is asked once, after
// the first screen, for its attributes and whether it knows synchronized updates;
// its answers come as replies among the input and never reach the program.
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
#include "tui/platform/terminal/wait_rules.h"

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

  // Signals, a resize, and the bytes that arrived, turned into keys, mouse reports
  // and the terminal's replies.
  void Service();
  void ActOnSignals();
  // False when the terminal hung up.
  bool ReadAvailable();
  // True when Ctrl+Z was among the events.
  bool TakeEvents();
  // Raw mode reads Ctrl+Z as a byte: raise the stop the terminal would have raised.
  void RaiseTerminalStop();
  // Where the cursor went after one glyph, to tell the terminal's width of the
  // ambiguous glyphs: asked once the first screen is out, answered whenever it comes.
  void AskWidthOnce();
  void TakeCursorReport(const InputEvent& report);
  void AwaitCursorReport();
  // The answer to a request still outstanding, read before the terminal is given
  // back (for a while at most), so it never reaches the shell as typed input.
  void CollectAnswer();
  // Reads the terminal while Awaited holds, until Until; false when it hung up.
  // Signals wait for the next service point meanwhile, and each poll still sleeps.
  template <typename Awaited>
  bool ReadAnswersWhile(Awaited awaited, Clock::time_point until);
  void TakeReply(const InputEvent& reply);
  // What the screen and the input are doing, for the wait rules.
  WaitRules::Scene Scene();
  // Carries out what the wait rules answered an input query that found nothing
  // new: the frame sent, then the sleep. True when it settled a held Esc.
  bool Follow(const WaitRules::Step& step);
  // Sleeps in poll() until input arrives, a signal comes, or Until.
  void SleepForInput(std::optional<Clock::time_point> until);
  void NoteOtherCall() { rules_.OtherCall(); }
  void MarkIdleForTests();
  bool PopMouseEvent();

  // Sends what waits to go out; Moving when it is a frame of the screen in motion,
  // which a request for the terminal's attributes may follow.
  void Flush(bool moving);
  std::string CursorShapeChange();
  // Whether the synchronized-update marks go around large frames: as the terminal
  // answered, or by its name until it does (or when it never does).
  bool SyncMarks() const { return syncMarks_.value_or(caps_.SynchronizedUpdates); }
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
  WaitRules rules_{pacer_};
  bool tooSmall_ = false;
  bool widthAsked_ = false;  // the probe went out, once the first screen had
  bool probeAwaited_ = false;  // the probe went out and its answer has not come
  bool asked_ = false;   // the requests after the first screen went out
  std::optional<bool> syncMarks_;  // whether the terminal said it knows mode 2026

  InputParser parser_;
  InputQueue input_;
  PointerCell pointer_;
  std::uint16_t mouseButtons_ = 0;
  int wheel_ = 0;  // notches not yet answered by function 3
  bool mouseOn_ = false;
  int pointerLevel_ = -1;
  const bool idleMarks_;      // MarkIdleForTests speaks
  std::uint64_t inputBytes_ = 0;  // read from the terminal so far

  std::unique_ptr<SpeakerDevice> speaker_;
  std::unique_ptr<NotingFiles> files_;
  bool restored_ = false;
};

}  // namespace tui::platform
