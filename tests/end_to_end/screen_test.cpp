// The real program inside a real GNU screen, in a terminal (libvterm) at TERM=xterm,
// whose terminfo says 8 colours: screen turns the program's 256-colour brown into
// the outer terminal's red, on which the help box's bright texts stay readable
// (never the theme's dark yellow); and while the mouse is on, screen holds a lone
// Esc until the next key and sends the two together, which the program reads as
// Esc and then that key.
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "end_to_end/program_run.h"
#include "support/idle_marks.h"

namespace {

using namespace program_run;

// Screen's own process, detached from the terminal it was started in, outlives a
// test that stops early: it is ended with the test, found by its socket, which
// screen names after its process id in the socket directory.
class ScreenSessions {
 public:
  explicit ScreenSessions(std::string socketDir) : socketDir_(std::move(socketDir)) {}
  ~ScreenSessions() {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(socketDir_, error)) {
      const std::string name = entry.path().filename().string();
      const pid_t pid = static_cast<pid_t>(std::atol(name.c_str()));
      if (pid > 0) kill(pid, SIGKILL);
    }
  }
  ScreenSessions(const ScreenSessions&) = delete;
  ScreenSessions& operator=(const ScreenSessions&) = delete;

 private:
  std::string socketDir_;
};

// Screen keeps the program's announcements of its waits for input to itself; its
// log of the window (written at once) holds them as the program wrote them.
std::string ScreenRc(const std::string& log) {
  return "logfile " + log + "\nlogfile flush 0\ndeflog on\n";
}

TEST(GnuScreen, BrownAsRedAndEscHeldWithTheNextKey) {
  if (access("/usr/bin/screen", X_OK) != 0) GTEST_SKIP() << "no screen: make deps installs it";
  // Screen's access lists give the user named nobody no logfile commands.
  if (const passwd* user = getpwuid(geteuid()); user != nullptr && std::string(user->pw_name) == "nobody")
    GTEST_SKIP() << "GNU screen refuses its log to the user nobody";
  testing_support::TempDir dir, sockets, config;
  chmod(sockets.Path().c_str(), 0700);  // screen refuses a socket directory others may enter
  const ScreenSessions ended(sockets.Path().string());
  WriteFile(dir.File("TELIX.FON"), MakeDirectory(30, true));
  PtyOptions options;
  const std::string log = config.File("window.log"), rc = config.File("screenrc");
  WriteFile(rc, ScreenRc(log));
  options.Env = {{"TERM", "xterm"}, {"SCREENDIR", sockets.Path().string()}, {"STY", std::nullopt},
                 {"SCREENRC", rc}, {"SYSSCREENRC", "/dev/null"}};
  options.Args = {"-q", "-T", "screen", Program, "/NS"};
  options.Cwd = dir.Path().string();
  auto s = PtySession::Start("/usr/bin/screen", options);
  ASSERT_TRUE(s);
  ASSERT_TRUE(s->WaitFor([](const VtermScreen& v) { return CursorEntry(v) == 1 && v.ScreenContains("Exit"); }));
  // The program has read Bytes and waits for the next key.
  const auto waitsHavingRead = [&log](std::uint64_t bytes) {
    return testing_support::WaitForIdleMarks(
        log, [bytes](const testing_support::IdleMarks& m) { return m.Count > 0 && m.InputRead == bytes; }, Patience);
  };
  ASSERT_TRUE(waitsHavingRead(0));

  s->Send("?");
  ASSERT_TRUE(s->WaitForText("Dialshift HELP"));
  const VtermCell text = s->Screen().CellAt(5, 12);  // "The" in light cyan
  EXPECT_TRUE(text.Bg.Indexed && text.Bg.Index == 1) << "brown is not the outer terminal's red";
  EXPECT_TRUE(text.Fg.Indexed && text.Fg.Index == 14) << "the text is not bright cyan";
  s->Send("\r");
  ASSERT_TRUE(s->WaitFor([](const VtermScreen& v) { return !v.ScreenContains("Dialshift HELP"); }));
  ASSERT_TRUE(waitsHavingRead(2));

  // Screen holds the Esc and sends it with the 2 that follows: the exit dialog opens
  // (the 2 came with it and is dropped as typed ahead), not Alt+2.
  s->Send("\x1b");
  s->Send("2");
  ASSERT_TRUE(s->WaitForText("You are about to exit"));
  EXPECT_EQ(CursorEntry(s->Screen()), 1) << "the 2 moved the bar";
  ASSERT_TRUE(waitsHavingRead(4));
  s->Send("q");
  ASSERT_TRUE(s->WaitForText("[screen is terminating]"));
  EXPECT_EQ(s->WaitForExit(), 0);
}

}  // namespace
