// The host services the system calls, gathered behind one interface: the text
// screen and its video services, the keyboard, the mouse driver, the speaker and
// timer, the program's command tail and exit, and the DOS file services.
//
// Three implementations exist: Terminal (the real program, over POSIX and the
// terminal's byte stream), Batch (the program's runs without a screen: an in-memory
// screen, no keyboard, no mouse) and Headless (tests: an in-memory screen, scripted
// input, a virtual clock). The kit reaches the one in use through Host(); nothing
// above this folder knows which one runs.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tui/platform/files/files.h"
#include "tui/platform/host_process.h"
#include "tui/platform/mouse_registers.h"
#include "tui/platform/screen_cell.h"

namespace tui::platform {

// Video modes as the display reports them.
inline constexpr int VideoModeColour80 = 3;
inline constexpr int VideoModeMonochrome = 7;

class Platform {
 public:
  virtual ~Platform() = default;

  // --- Display -------------------------------------------------------------
  // The video mode the display reports now: 7 for a monochrome display, else 3.
  virtual int VideoMode() = 0;
  // Switch to the 80x25 colour text mode (a monochrome display stays in mode 7).
  virtual void SetTextMode80x25() = 0;
  // Whether the adapter answers the EGA/VGA information query.
  virtual bool AnswersEgaQuery() = 0;
  // The cell grid the kit reads and writes.
  virtual CellBuffer& Screen() = 0;
  // Cursor shape by start and end scan line: (20, 0) hides it, (6, 7) is the underline.
  virtual void SetCursorShape(int startLine, int endLine) = 0;
  // Place the text cursor, 1-based.
  virtual void PlaceCursor(int row, int col) = 0;

  // --- Keyboard ------------------------------------------------------------
  // True while a key byte is waiting, including the scan code of an extended key
  // between its two reads. May sleep briefly when called in a tight polling loop
  // with nothing arriving, so the host does not spin.
  virtual bool KeyWaiting() = 0;
  // Waits for a key: its character code, or 0 and then (on the next call) its scan code.
  virtual std::uint8_t ReadKey() = 0;

  // --- Mouse driver (interrupt 33h, functions 0 to 4) -----------------------
  // Function 3 also answers the wheel in BH (see mouse_registers.h).
  virtual MouseRegisters CallMouseDriver(MouseRegisters in) = 0;

  // --- Speaker and timer ---------------------------------------------------
  // A tone lasts until it is silenced.
  virtual void Sound(unsigned hertz) = 0;
  virtual void NoSound() = 0;
  virtual void Delay(unsigned milliseconds) = 0;
  // The clock Delay waits by, in milliseconds from some fixed moment.
  virtual std::uint64_t Milliseconds() = 0;
  // A tone may be asked for soon: the speaker gets ready, without the caller
  // waiting for it. Until this or the first Sound, nothing of the host's sound
  // system is touched.
  virtual void PrepareSound() = 0;

  // --- Program -------------------------------------------------------------
  // The text after the program's name: a blank, then the arguments joined by blanks.
  virtual std::string CommandTail() = 0;
  // The line the program leaves behind once the console is restored (code page
  // 437 text): where the program ran on a screen of its own, the shell's screen
  // comes back and this line follows it, as an ordinary line. Empty: none.
  virtual void SetClosingLine(std::string_view text) = 0;
  // The same arguments one word each, as the program was given them.
  virtual std::vector<std::string> Arguments() = 0;
  // Writes Text to standard output or standard error as it stands; false when not
  // all of it could be written. For the program's runs without a screen: the
  // terminal's own screen never shows it.
  virtual bool WriteStream(OutputStream stream, std::string_view text) = 0;
  // Ends the program with an exit code after restoring the console.
  [[noreturn]] virtual void Exit(int code) = 0;
  // The run time's own error report (exhausted memory, a failed file write): the
  // console is restored, the report goes to standard error, and the program ends
  // with Code as its exit code.
  [[noreturn]] virtual void RunTimeError(int code, std::string_view report) = 0;

  // --- Files and directories -----------------------------------------------
  virtual Files& FileServices() = 0;
  // Temporary files that must not outlive the program are about to be made: from
  // now on a stop signal ends the program only after RunStopCleanup (host_process.h)
  // has removed them. Hosts that act on stop signals at their service points do so
  // already.
  virtual void GuardTemporaries() {}
};

// The platform in use. Chosen once: by the program's entry, or by a test.
Platform& Host();
void UseHost(Platform& platform);

// The platform of the real program on its controlling terminal (terminal/terminal.h);
// ends the program with a message on standard error and exit code 1 when there is
// none.
std::unique_ptr<Platform> OpenTerminal(int argc, char** argv);

}  // namespace tui::platform
