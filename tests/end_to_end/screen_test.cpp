// The real program inside a real GNU screen, in a terminal (libvterm) at TERM=xterm,
// whose terminfo says 8 colours: screen turns the program's 256-colour brown into
// the outer terminal's red, on which the help box's bright texts stay readable
// (never the theme's dark yellow); and while the mouse is on, screen holds a lone
// Esc until the next key and sends the two together, which the program reads as
// Esc and then that key.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "end_to_end/program_run.h"

namespace {

using namespace program_run;

// The program's process (a grandchild of the screen started), found by its binary
// and its working directory Dir; -1 while there is none.
pid_t ProgramIn(const std::string& dir) {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::error_code ignored;
    if (std::filesystem::read_symlink(entry.path() / "exe", ignored) == std::filesystem::path(Program) &&
        std::filesystem::read_symlink(entry.path() / "cwd", ignored) == std::filesystem::path(dir))
      return static_cast<pid_t>(std::stol(name));
  }
  return -1;
}

TEST(GnuScreen, BrownAsRedAndEscHeldWithTheNextKey) {
  if (access("/usr/bin/screen", X_OK) != 0) GTEST_SKIP() << "no screen: make deps installs it";
  testing_support::TempDir dir, sockets;
  chmod(sockets.Path().c_str(), 0700);  // screen refuses a socket directory others may enter
  WriteFile(dir.File("TELIX.FON"), MakeDirectory(30, true));
  PtyOptions options;
  options.Env = {{"TERM", "xterm"}, {"SCREENDIR", sockets.Path().string()}, {"STY", std::nullopt},
                 {"SCREENRC", "/dev/null"}, {"SYSSCREENRC", "/dev/null"}};
  options.Args = {"-q", "-T", "screen", Program, "/NS"};
  options.Cwd = dir.Path().string();
  auto s = PtySession::Start("/usr/bin/screen", options);
  ASSERT_TRUE(s);
  ASSERT_TRUE(s->WaitFor([](const VtermScreen& v) { return CursorEntry(v) == 1 && v.ScreenContains("Exit"); }));
  const pid_t program = ProgramIn(std::filesystem::canonical(dir.Path()).string());
  ASSERT_GT(program, 0);

  s->Send("?");
  ASSERT_TRUE(s->WaitForText("Dialshift HELP"));
  const VtermCell text = s->Screen().CellAt(5, 12);  // "The" in light cyan
  EXPECT_TRUE(text.Bg.Indexed && text.Bg.Index == 1) << "brown is not the outer terminal's red";
  EXPECT_TRUE(text.Fg.Indexed && text.Fg.Index == 14) << "the text is not bright cyan";
  s->Send("\r");
  ASSERT_TRUE(s->WaitFor([](const VtermScreen& v) { return !v.ScreenContains("Dialshift HELP"); }));
  ASSERT_TRUE(WaitIdle(program));

  // Esc alone shows nothing yet (screen holds it); with the 2 that follows, the exit
  // dialog opens (the 2 came with it and is dropped as typed ahead), not Alt+2.
  s->Send("\x1b");
  ASSERT_TRUE(WaitIdle(program));
  EXPECT_FALSE(s->Screen().ScreenContains("You are about to exit"));
  s->Send("2");
  ASSERT_TRUE(s->WaitForText("You are about to exit"));
  EXPECT_EQ(CursorEntry(s->Screen()), 1) << "the 2 moved the bar";
  ASSERT_TRUE(WaitIdle(program));
  s->Send("q");
  ASSERT_TRUE(s->WaitForText("[screen is terminating]"));
  EXPECT_EQ(s->WaitForExit(), 0);
}

}  // namespace
