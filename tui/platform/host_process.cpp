#include "tui/platform/host_process.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace tui::platform {

namespace {

// The standard streams the program was started without: state of the process
// itself, set once at start.
bool closedAtStart[3] = {false, false, false};

// Set once by the kit, read by signal handlers.
void (*volatile stopCleanup)() = nullptr;

}  // namespace

void SetStopCleanup(void (*cleanup)()) { stopCleanup = cleanup; }

void RunStopCleanup() {
  if (void (*cleanup)() = stopCleanup) cleanup();
}

namespace {

// The holds of the thread that saves (only the program's own thread holds), and the
// signal mask from before the first of them.
int holds = 0;
sigset_t beforeHolds;

}  // namespace

StopSignalsHeld::StopSignalsHeld() {
  if (holds++ > 0) return;
  sigset_t held;
  sigemptyset(&held);
  for (const int sig : StopSignals) sigaddset(&held, sig);
  pthread_sigmask(SIG_BLOCK, &held, &beforeHolds);
}

StopSignalsHeld::~StopSignalsHeld() {
  if (--holds == 0) pthread_sigmask(SIG_SETMASK, &beforeHolds, nullptr);
}

void GuardStandardStreams() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
    // The lowest free descriptor is this one: /dev/null takes its place.
    const int null = open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    closedAtStart[fd] = true;
    if (null > STDERR_FILENO) close(null);  // not where it was meant to go: keep nothing open
  }
}

std::vector<std::string> ArgumentWords(int argc, char** argv) {
  std::vector<std::string> words;
  for (int i = 1; i < argc; ++i) words.emplace_back(argv[i]);
  return words;
}

std::string CommandTailOf(const std::vector<std::string>& words) {
  std::string tail;
  for (const std::string& word : words) tail.append(" ").append(word);
  return tail;
}

bool WriteStandardStream(OutputStream stream, std::string_view text) {
  const int fd = stream == OutputStream::Output ? STDOUT_FILENO : STDERR_FILENO;
  if (closedAtStart[fd] && !text.empty()) return false;
  while (!text.empty()) {
    const ssize_t n = write(fd, text.data(), text.size());
    if (n > 0) {
      text.remove_prefix(static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      return false;
    }
  }
  return true;
}

std::uint64_t SteadyMilliseconds() {
  const auto since = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
}

}  // namespace tui::platform
