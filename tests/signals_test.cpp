#include "tui/platform/terminal/signals.h"

#include <gtest/gtest.h>
#include <signal.h>

#include "support/child_process.h"

namespace {

using tui::platform::InstallSignalHandlers;

// The action a signal has now: ignored, the default, or a handler.
enum class Action { Ignored, Default, Handled };

Action ActionOf(int sig) {
  struct sigaction now{};
  sigaction(sig, nullptr, &now);
  if (now.sa_handler == SIG_IGN) return Action::Ignored;
  return now.sa_handler == SIG_DFL ? Action::Default : Action::Handled;
}

// In a child, since the handlers are the process's own: a stop or job-control signal
// the program was started with ignored stays ignored, the others get handlers, and
// none of them is left held.
TEST(SignalsTest, SignalsStartedIgnoredStayIgnoredAndNoneIsLeftHeld) {
  const int exitCode = testing_support::RunUnderFileSizeLimit(RLIM_INFINITY, [] {
    signal(SIGHUP, SIG_IGN);
    signal(SIGTTOU, SIG_IGN);
    signal(SIGTERM, SIG_DFL);
    signal(SIGTSTP, SIG_DFL);
    InstallSignalHandlers(-1, termios{}, "");
    struct {
      int Sig;
      Action Expected;
    } cases[] = {{SIGHUP, Action::Ignored}, {SIGTTOU, Action::Ignored}, {SIGTERM, Action::Handled},
                 {SIGINT, Action::Handled}, {SIGTSTP, Action::Handled}, {SIGTTIN, Action::Handled}};
    sigset_t held;
    sigprocmask(SIG_SETMASK, nullptr, &held);
    int code = 0;
    for (const auto& c : cases) {
      ++code;
      if (ActionOf(c.Sig) != c.Expected || sigismember(&held, c.Sig)) return code;
    }
    return 0;
  });
  EXPECT_EQ(exitCode, 0) << "the case that failed, counted from 1";
}

}  // namespace
