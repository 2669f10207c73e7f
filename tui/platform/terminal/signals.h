// The signals of a run on the terminal, handled the only way a handler safely can:
// a stop signal (SIGINT, SIGTERM, SIGHUP, SIGQUIT), a job-control stop (SIGTSTP,
// SIGTTIN, SIGTTOU), a continue (SIGCONT) and a resize are noted and wake the poll()
// through a pipe, for the terminal to act on at its next input query, Delay or
// Sound; a crash signal (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT) gives the
// terminal its settings back and a reset, with async-signal-safe calls only, and
// dies of the signal. SIGXFSZ is ignored, so a file-size limit shows as a short
// write. A stop or job-control signal the program was started with ignored (nohup,
// a background job, a shell without job control) stays ignored.
#pragma once

#include <termios.h>

#include <string_view>

namespace tui::platform {

// Installs the handlers; a crash gives Fd the settings Saved and writes CrashReset
// to it (at most 127 bytes are kept).
void InstallSignalHandlers(int fd, const termios& saved, std::string_view crashReset);
// Puts the default actions back; a crash no longer touches the terminal.
void RemoveSignalHandlers();
// Gives the terminal its settings and the reset as a crash does, with
// async-signal-safe calls only and nothing allocated; nothing while no handlers are
// in.
void GiveTerminalBackAtOnce();

// The stop signal noted, or 0.
int StopSignal();
// The terminal hung up: counts as SIGHUP unless another stop signal came first.
void NoteHangUp();
// Whether the terminal was resized since the last call.
bool TakeResize();

// The job-control stop noted since the last call (SIGTSTP, SIGTTIN or SIGTTOU), or 0.
int TakeJobStop();
// Whether the program was continued (SIGCONT) since the last call.
bool TakeContinue();
// Stops the program as Sig's default action would, and returns once it is continued.
// Where the kernel drops the stop (a process group with no shell to continue it),
// SIGSTOP stops it instead.
void StopAs(int sig);

// The end of the wake pipe that a poll() watches, or -1 where there is none.
int WakeFd();
// Empties the wake pipe, so the next poll() sleeps until the next signal.
void DrainWakePipe();

}  // namespace tui::platform
