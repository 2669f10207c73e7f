// The headless platform: an in-memory screen that tests read cell by cell, a script
// of keys and mouse states, a virtual clock that Delay advances, a recorded list of
// speaker events, and the real file system (tests work in a temporary directory)
// unless a test asks for files held in memory.
//
// The script is one ordered list of steps:
// - A key step is one key (a character, or NUL and a scan code). It reaches the
//   keyboard buffer when the program waits for input: on the second key test that
//   finds nothing since input was last taken, with no other platform call (a tone, a
//   delay, a file service) in between. So the keys that ReadKeyCode drops as typed
//   ahead are only those put there with TypeAhead, and a key test between the blocks
//   of a file copy sees only those too.
// - A mouse step is a pointer cell and button bits held for some number of polls of
//   the driver's function 3, or for some milliseconds of the virtual clock; each poll
//   takes the next state of the script. After the last mouse step the last state
//   stays. A wheel step turns the wheel some notches, which the first poll of the
//   step reports; a key scripted after it arrives in the wait after the one the
//   notch ended.
// The program's standard output and standard error are kept in two strings.
// When the program keeps waiting with nothing left in the script, InputExhausted is
// thrown, so a test never hangs. Exit and RunTimeError throw ProgramExit.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "tui/platform/testing/memory_files.h"
#include "tui/platform/platform.h"

namespace tui::platform {

struct ProgramExit {
  int Code = 0;
  std::string Report;  // the run-time error report, empty for a planned end
};

struct InputExhausted : std::runtime_error {
  InputExhausted() : std::runtime_error("the input script is exhausted while the program waits") {}
};

struct SpeakerEvent {
  std::uint64_t TimeMs = 0;
  unsigned Hertz = 0;  // 0 means silence
  friend bool operator==(const SpeakerEvent&, const SpeakerEvent&) = default;
};

// Mouse button bits as the driver reports them.
inline constexpr std::uint16_t LeftButton = 1;
inline constexpr std::uint16_t RightButton = 2;
inline constexpr std::uint16_t MiddleButton = 4;

class Headless : public Platform {
 public:
  Headless();
  ~Headless() override;

  // --- The script -----------------------------------------------------------
  void PushChar(std::uint8_t ch);                // one ordinary key
  void PushChars(std::string_view chars);        // each character one key
  void PushExtended(std::uint8_t scanCode);      // NUL and a scan code
  // A pointer on text cell (Row, Col) with these buttons, for this many polls.
  void PushMouse(int row, int col, std::uint16_t buttons, int polls = 1);
  // A pointer on (Row, Col) with these buttons from the poll that takes it until the
  // virtual clock has gone on by Milliseconds: the next poll after that takes the
  // next step.
  void PushMouseFor(int row, int col, std::uint16_t buttons, unsigned milliseconds);
  // The wheel turned Notches (positive toward the user) with the pointer on (Row, Col)
  // and these buttons held, for one poll.
  void PushWheel(int row, int col, int notches, std::uint16_t buttons = 0);
  // Keys already in the keyboard buffer now, as if typed while the program was busy.
  void TypeAhead(std::string_view bytes);
  bool ScriptEmpty() const;

  // --- What tests look at -----------------------------------------------------
  std::string RowText(int row) const;            // the 80 characters of a row
  std::uint8_t AttrAt(int row, int col) const;
  std::uint8_t CharAt(int row, int col) const;
  std::vector<SpeakerEvent> SpeakerLog;
  int SoundPreparations = 0;                     // PrepareSound calls so far
  std::uint64_t NowMs = 0;                       // the virtual clock
  int CursorStart = 6, CursorEnd = 7, CursorRow = 1, CursorCol = 1;
  int DriverShowLevel = -1;                      // the mouse driver's own pointer level
  int PollCount = 0;                             // function 3 calls so far
  std::string ClosingLine;                       // as the program last set it
  std::string StandardOutput;                    // what the program wrote there
  std::string StandardError;

  // --- What tests set ---------------------------------------------------------
  bool MouseInstalled = true;
  int StartVideoMode = VideoModeColour80;        // 7 makes a monochrome display
  bool EgaAnswers = true;
  std::string Tail;                              // the command tail; its words are split at blanks
  void SetFileServices(std::unique_ptr<Files> files);
  // Files held in memory from now on, in place of the real file system.
  MemoryFiles& UseMemoryFiles();

  // --- Platform ---------------------------------------------------------------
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
  std::uint64_t Milliseconds() override { return NowMs; }
  void PrepareSound() override { ++SoundPreparations; }
  std::string CommandTail() override;
  void SetClosingLine(std::string_view text) override { ClosingLine = text; }
  std::vector<std::string> Arguments() override;
  bool WriteStream(OutputStream stream, std::string_view text) override;
  [[noreturn]] void Exit(int code) override;
  [[noreturn]] void RunTimeError(int code, std::string_view report) override;
  Files& FileServices() override;

 private:
  struct Step {
    bool IsKey = true;
    std::string Bytes;  // a key: one or two bytes
    int Row = 1, Col = 1;
    std::uint16_t Buttons = 0;
    int Polls = 1;
    unsigned HoldMs = 0;  // held for this long instead, when not 0
    int Wheel = 0;
  };
  void TakeMouseStep();
  void NoteEmptyQuery();
  void NoteInputTaken();
  void NoteActivity();

  CellBuffer screen_;
  std::deque<Step> script_;
  std::deque<std::uint8_t> keyBuffer_;
  Step mouse_{false, {}, 1, 1, 0, 0};
  int mousePollsLeft_ = 0;
  std::uint64_t mouseUntilMs_ = 0;  // a timed step holds until then
  int wheel_ = 0;                   // notches the next poll reports
  int keyStreak_ = 0;            // empty key tests since input was last taken
  int idleQueries_ = 0;          // empty input queries with nothing left in the script
  int emptyKeyTestsInARow_ = 0;  // with no mouse poll between them
  std::unique_ptr<Files> files_;
};

}  // namespace tui::platform
