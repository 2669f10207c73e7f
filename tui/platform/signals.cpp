/*
 * Signal handlers and ordinary code meet here in a few file-level variables. A stop or resize
 * handler sets a flag and writes one byte to a pipe; the functions at the end read the flag and
 * empty the pipe outside signal context. A crash handler instead writes straight to the terminal,
 * using settings copied when the handlers were installed.
 */
#include "tui/platform/signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace tui::platform {

namespace {

// State shared with the handlers, which may only set flags and make
// async-signal-safe calls.
volatile sig_atomic_t stopSignal = 0;
volatile sig_atomic_t resized = 0;
int wakePipe[2] = {-1, -1};
int crashFd = -1;
termios crashTermios{};

constexpr int StopSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr int CrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

// Restores errno, since the handler may interrupt code about to check it. A full pipe loses
// nothing: the bytes already in it wake the poll.
void Wake() {
  if (wakePipe[1] >= 0) {
    const int saved = errno;
    const char byte = 0;
    [[maybe_unused]] ssize_t n = write(wakePipe[1], &byte, 1);
    errno = saved;
  }
}

// The first signal wins: SIGINT followed by SIGTERM is reported as SIGINT.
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

bool Ignored(int sig) {
  struct sigaction old{};
  return sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN;
}

}  // namespace

void InstallSignalHandlers(int fd, const termios& saved) {
  if (wakePipe[0] < 0 && pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) != 0) wakePipe[0] = wakePipe[1] = -1;
  // OnCrash tests crashFd, so the settings it guards are stored first.
  crashTermios = saved;
  crashFd = fd;
  for (int sig : StopSignals)
    if (!Ignored(sig)) Install(sig, OnStopSignal, 0);
  // SA_NODEFER leaves the signal unblocked inside OnCrash, so its raise acts at once.
  for (int sig : CrashSignals) Install(sig, OnCrash, SA_RESETHAND | SA_NODEFER);
  Install(SIGWINCH, OnResize, SA_RESTART);
  Install(SIGXFSZ, SIG_IGN, 0);
}

void RemoveSignalHandlers() {
  crashFd = -1;
  for (int sig : StopSignals)
    if (!Ignored(sig)) Install(sig, SIG_DFL, 0);
  for (int sig : CrashSignals) Install(sig, SIG_DFL, 0);
  Install(SIGWINCH, SIG_DFL, 0);
}

int StopSignal() { return stopSignal; }

void NoteHangUp() {
  if (stopSignal == 0) stopSignal = SIGHUP;
}

bool TakeResize() {
  if (!resized) return false;
  // Cleared before the caller reacts, so a resize arriving meanwhile is noted again.
  resized = 0;
  return true;
}

int WakeFd() { return wakePipe[0]; }

void DrainWakePipe() {
  if (wakePipe[0] < 0) return;
  char sink[64];
  // The read end is non-blocking, so an empty pipe ends the loop with -1.
  while (read(wakePipe[0], sink, sizeof sink) > 0) {
  }
}

}  // namespace tui::platform
