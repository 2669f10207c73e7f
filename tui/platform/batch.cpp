#include "tui/platform/batch.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>

#include "tui/platform/cp437.h"

namespace tui::platform {

namespace {

// The handler was reset on entry and the signal is not held: once the clean-up is
// done, the signal's default action ends the program.
void OnStopSignal(int sig) {
  RunStopCleanup();
  raise(sig);
}

}  // namespace

Batch::Batch(int argc, char** argv) : words_(ArgumentWords(argc, argv)) {
  // A write past the file-size limit comes back short, and the save reports it as
  // a full disk does (101), instead of the signal ending the program unreported.
  std::signal(SIGXFSZ, SIG_IGN);
}

Batch::~Batch() = default;

MouseRegisters Batch::CallMouseDriver(MouseRegisters in) {
  if (in.AX == 0) return MouseRegisters{};
  return in;
}

void Batch::Delay(unsigned milliseconds) {
  timespec wait{static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1'000'000L};
  while (nanosleep(&wait, &wait) != 0 && errno == EINTR) {
  }
}

bool Batch::WriteStream(OutputStream stream, std::string_view text) { return WriteStandardStream(stream, text); }

void Batch::Exit(int code) { std::exit(code); }

void Batch::RunTimeError(int code, std::string_view report) {
  // The report may name a path: shown glyph by glyph, so none of it reaches the
  // terminal as a control.
  const std::string text = PrintableUtf8(report) + '\n';
  static_cast<void>(WriteStandardStream(OutputStream::Error, text));
  std::exit(code);
}

void Batch::GuardTemporaries() {
  if (guarding_) return;
  guarding_ = true;
  struct sigaction action{};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESETHAND | SA_NODEFER;
  for (const int sig : StopSignals) {
    struct sigaction old{};
    if (sigaction(sig, &action, &old) == 0 && old.sa_handler == SIG_IGN) sigaction(sig, &old, nullptr);
  }
}

Files& Batch::FileServices() {
  if (!files_) files_ = MakeHostFiles();
  return *files_;
}

}  // namespace tui::platform
