#include "tui/platform/terminal/signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "tui/platform/host_process.h"

namespace tui::platform {

namespace {

// State shared with the handlers, which may only set flags and make
// async-signal-safe calls.
volatile sig_atomic_t stopSignal = 0;
volatile sig_atomic_t resized = 0;
volatile sig_atomic_t jobStop = 0;
volatile sig_atomic_t continued = 0;
// Set before a handler writes to the wake pipe: only then has it anything to drain.
volatile sig_atomic_t woken = 0;
int wakePipe[2] = {-1, -1};
int crashFd = -1;
termios crashTermios{};
char crashReset[128];
std::size_t crashResetLength = 0;

constexpr int JobStopSignals[] = {SIGTSTP, SIGTTIN, SIGTTOU};
constexpr int CrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

void Wake() {
  woken = 1;
  if (wakePipe[1] >= 0) {
    const int saved = errno;
    const char byte = 0;
    [[maybe_unused]] ssize_t n = write(wakePipe[1], &byte, 1);
    errno = saved;
  }
}

void OnStopSignal(int sig) {
  if (stopSignal == 0) stopSignal = sig;
  Wake();
}

void OnResize(int) {
  resized = 1;
  Wake();
}

void OnJobStop(int sig) {
  if (jobStop == 0) jobStop = sig;
  Wake();
}

void OnContinue(int) {
  continued = 1;
  Wake();
}

void OnCrash(int sig) {
  GiveTerminalBackAtOnce();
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

// Handler for each of Signals the program did not inherit ignored (as nohup or a
// shell's & leaves some): one call puts the handler in and tells the old action,
// and an ignored signal gets its old action back at once, which costs the start
// half the calls of asking first. The caller holds the signals meanwhile (see
// HoldingSignals), so none reaches a handler it should never have met; one held
// while it went back to ignored is dropped, as it would have been.
template <std::size_t N>
void InstallUnlessIgnored(const int (&signals)[N], void (*handler)(int), int flags) {
  struct sigaction action{};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = flags;
  for (int sig : signals) {
    struct sigaction old{};
    if (sigaction(sig, &action, &old) == 0 && old.sa_handler == SIG_IGN) sigaction(sig, &old, nullptr);
  }
}

// The stop and job-control signals held while it lives, as they were after.
class HoldingSignals {
 public:
  HoldingSignals() {
    sigset_t held;
    sigemptyset(&held);
    for (int sig : StopSignals) sigaddset(&held, sig);
    for (int sig : JobStopSignals) sigaddset(&held, sig);
    pthread_sigmask(SIG_BLOCK, &held, &before_);
  }
  ~HoldingSignals() { pthread_sigmask(SIG_SETMASK, &before_, nullptr); }
  HoldingSignals(const HoldingSignals&) = delete;
  HoldingSignals& operator=(const HoldingSignals&) = delete;

 private:
  sigset_t before_;
};

}  // namespace

void InstallSignalHandlers(int fd, const termios& saved, std::string_view reset) {
  if (wakePipe[0] < 0 && pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) != 0) wakePipe[0] = wakePipe[1] = -1;
  crashTermios = saved;
  crashResetLength = std::min(reset.size(), sizeof crashReset - 1);
  std::memcpy(crashReset, reset.data(), crashResetLength);
  crashFd = fd;
  {
    const HoldingSignals holding;
    InstallUnlessIgnored(StopSignals, OnStopSignal, 0);
    // Restarted, so a file write under way is not cut short by a stop from the shell.
    InstallUnlessIgnored(JobStopSignals, OnJobStop, SA_RESTART);
  }
  Install(SIGCONT, OnContinue, SA_RESTART);
  for (int sig : CrashSignals) Install(sig, OnCrash, SA_RESETHAND | SA_NODEFER);
  Install(SIGWINCH, OnResize, SA_RESTART);
  Install(SIGXFSZ, SIG_IGN, 0);
}

void RemoveSignalHandlers() {
  crashFd = -1;
  for (int sig : StopSignals)
    if (!Ignored(sig)) Install(sig, SIG_DFL, 0);
  for (int sig : JobStopSignals)
    if (!Ignored(sig)) Install(sig, SIG_DFL, 0);
  Install(SIGCONT, SIG_DFL, 0);
  for (int sig : CrashSignals) Install(sig, SIG_DFL, 0);
  Install(SIGWINCH, SIG_DFL, 0);
}

void GiveTerminalBackAtOnce() {
  if (crashFd >= 0) {
    tcsetattr(crashFd, TCSANOW, &crashTermios);
    [[maybe_unused]] ssize_t n = write(crashFd, crashReset, crashResetLength);
  }
}

int StopSignal() { return stopSignal; }

void NoteHangUp() {
  if (stopSignal == 0) stopSignal = SIGHUP;
}

bool TakeResize() {
  if (!resized) return false;
  resized = 0;
  return true;
}

int TakeJobStop() {
  const int sig = jobStop;
  jobStop = 0;
  return sig;
}

bool TakeContinue() {
  if (!continued) return false;
  continued = 0;
  return true;
}

void StopAs(int sig) {
  struct sigaction own{};
  sigaction(sig, nullptr, &own);
  continued = 0;
  Install(sig, SIG_DFL, 0);
  raise(sig);
  // The default action stops the program before raise returns, and the continue's
  // handler runs before it goes on; without it the stop was dropped.
  if (!continued) raise(SIGSTOP);
  sigaction(sig, &own, nullptr);
}

int WakeFd() { return wakePipe[0]; }

void DrainWakePipe() {
  // Nothing written since the last drain: no read that could only fail. The flag is
  // cleared before the reads, so a signal that comes during them leaves it set, and
  // its byte is read now or at the next drain.
  if (wakePipe[0] < 0 || !woken) return;
  woken = 0;
  char sink[64];
  while (read(wakePipe[0], sink, sizeof sink) > 0) {
  }
}

}  // namespace tui::platform
