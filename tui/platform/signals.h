// The signals of a run on the terminal, handled the only way a handler safely can:
// a stop signal (SIGINT, SIGTERM, SIGHUP, SIGQUIT) and a resize are noted and wake
// the poll() through a pipe, for the terminal to act on at its next input query,
// Delay or Sound; a crash signal (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT) gives the
// terminal its settings back and a reset, with async-signal-safe calls only, and
// dies of the signal. SIGXFSZ is ignored, so a file-size limit shows as a short
// write. A stop signal the program was started with ignored (nohup, a background
// job) stays ignored.
#pragma once

#include <termios.h>

namespace tui::platform {

// What a crash writes to the terminal: no mouse tracking, plain colours, a cursor,
// a new line.
inline constexpr char CrashReset[] = "\x1b[?1006l\x1b[?1002l\x1b[?1000l\x1b[0m\x1b[?25h\r\n";

// Installs the handlers; a crash gives Fd the settings Saved.
void InstallSignalHandlers(int fd, const termios& saved);
// Puts the default actions back; a crash no longer touches the terminal.
void RemoveSignalHandlers();

// The stop signal noted, or 0.
int StopSignal();
// The terminal hung up: counts as SIGHUP unless another stop signal came first.
void NoteHangUp();
// Whether the terminal was resized since the last call.
bool TakeResize();

// The end of the wake pipe that a poll() watches, or -1 where there is none.
int WakeFd();
// Empties the wake pipe, so the next poll() sleeps until the next signal.
void DrainWakePipe();

}  // namespace tui::platform
