// The real program over a slow link: what it writes is read at once, as a relay
// reads it, and shown at 960 bytes a second (9600 bit/s), the terminal answering
// its requests only when the shown stream reaches them, as a slow terminal does.
// Frames the terminal could not show in time are merged, not queued: F1 sends
// little more than its final screen, and the exit little more than what gives the
// shell its screen back and the closing line; keys typed meanwhile all count.
#include <gtest/gtest.h>

#include <string>

#include "editor/directory_file.h"
#include "editor/entry_list.h"
#include "editor/main_screen.h"
#include "editor/program.h"
#include "end_to_end/program_run.h"
#include "support/directory_fixture.h"
#include "support/kit_fixture.h"
#include "support/watching_host.h"
#include "tui/keyboard.h"
#include "tui/platform/cp437.h"
#include "tui/platform/terminal/renderer.h"
#include "tui/platform/terminal/terminal_capabilities.h"
#include "tui/platform/terminal/terminal_modes.h"

namespace {

using namespace program_run;
using tui::platform::CellBuffer;
using tui::platform::CursorState;
using tui::platform::Renderer;

constexpr int SlowLink = 960;  // bytes a second
constexpr PtySession::Millis Patience{30000};
const std::string Farewell = "Thanks for using the Dialshift from Quillbyte!";

// The main screen as the first key finds it and the help box as it waits for its
// Ok, drawn by the program on the headless platform in Dir.
struct Screens {
  CellBuffer Main, Help;
};

Screens DrawnScreens(const std::string& dir) {
  testing_support::ChangeDir cd(dir);
  testing_support::WatchingHost host;
  testing_support::StartKitOn(host);
  host.Tail = " /NS";
  host.PushExtended(tui::scan::F1);
  Screens screens;
  bool first = true;
  host.OnKeyTest = [&] {
    if (first) screens.Main = host.Screen();
    else if (host.ScriptEmpty()) screens.Help = host.Screen();
    first = false;
  };
  try {
    editor::RunProgram();
  } catch (const tui::platform::InputExhausted&) {
  }
  editor::MainBar.reset();
  editor::ListView = {};
  testing_support::ClearDirectory();
  return screens;
}

// The bytes of one frame from the main screen to the help box, as the renderer of a
// 256-colour terminal makes them.
std::size_t FinalHelpFrame(const Screens& screens) {
  Renderer renderer(tui::platform::ColourMode::Indexed256);
  renderer.Clear();
  std::string frame;
  renderer.RenderOnto(frame, screens.Main, CursorState{1, 1, false});
  frame.clear();
  renderer.RenderOnto(frame, screens.Help, CursorState{1, 1, false});
  return frame.size();
}

class SlowLinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFile(dir_.File("TELIX.FON"), MakeDirectory(30, true));
    PtyOptions options;
    options.Args = {"/NS"};
    options.Cwd = dir_.Path().string();
    options.ShellScreen = testing_support::ShellLines;
    options.ShownBytesPerSecond = SlowLink;
    s_ = PtySession::Start(Program, options);
    ASSERT_TRUE(s_);
    ASSERT_TRUE(s_->WaitFor([](const VtermScreen& v) { return CursorEntry(v) == 1 && v.ScreenContains("Exit"); },
                            Patience));
    Settle();
  }

  // Waits until everything written has been shown and the program, having read the
  // answers to the requests in it, waits for input with nothing more to send.
  void Settle() {
    do {
      ASSERT_TRUE(s_->WaitFor([this](const VtermScreen&) { return s_->AllShown(); }, Patience)) << "not all shown";
      ASSERT_TRUE(s_->WaitIdle(Patience)) << "the program did not wait again";
    } while (!s_->AllShown());
  }

  // The bytes the program writes for Key, until Shown holds and all is shown.
  std::size_t BytesFor(const std::string& key, const std::function<bool(const VtermScreen&)>& shown) {
    const std::size_t before = s_->Output().size();
    s_->Send(key);
    EXPECT_TRUE(s_->WaitFor(shown, Patience)) << "no effect of the key";
    Settle();
    return s_->Output().size() - before;
  }

  testing_support::TempDir dir_;
  std::unique_ptr<PtySession> s_;
};

TEST_F(SlowLinkTest, AnAnimationSendsLittleMoreThanItsFinalScreen) {
  const std::size_t final = FinalHelpFrame(DrawnScreens(dir_.Path().string()));
  ASSERT_GT(final, 2000u) << "the help box is most of a screen";
  const std::size_t f1 = BytesFor("\x1bOP", [](const VtermScreen& v) {
    return v.ScreenContains("Dialshift HELP") && v.ScreenContains("Save Changes") && v.ScreenContains(" Ok ");
  });
  EXPECT_LE(f1, final * 11 / 10) << "F1 sent " << f1 << " bytes; its final screen needs " << final;
  std::printf("[ measured ] F1 at %d bytes/s: %zu bytes, its final screen %zu\n", SlowLink, f1, final);
}

TEST_F(SlowLinkTest, TheExitSendsWhatGivesTheShellItsScreenBackAndTheFarewell) {
  BytesFor("\x1b", [](const VtermScreen& v) { return v.ScreenContains("You are about to exit"); });
  const auto caps = tui::platform::TerminalCapabilities::Of({"xterm-256color", "", "", 256, ""});
  const std::size_t needed =
      tui::platform::GiveBackScreen(caps, true, false).size() + Farewell.size() + std::string("\r\n").size();
  const std::size_t before = s_->Output().size();
  s_->Send("q");
  ASSERT_EQ(s_->WaitForExit(Patience), 0);
  const std::size_t exit = s_->Output().size() - before;
  EXPECT_LE(exit, needed * 11 / 10) << "the exit sent " << exit << " bytes; the shell's screen and the farewell need "
                                    << needed;
  testing_support::ExpectGivenBack(*s_, Farewell);
  EXPECT_EQ(s_->PendingInput(), "") << "an answer left for the shell";
  std::printf("[ measured ] the exit at %d bytes/s: %zu bytes, needed %zu\n", SlowLink, exit, needed);
}

// Keys typed while the terminal is still behind, each as soon as the program has
// sent the frame that answers the one before (long before the terminal shows it),
// all count, and the answers that come among them are never keys.
TEST_F(SlowLinkTest, KeysTypedWhileTheTerminalIsBehindAllCount) {
  BytesFor("\x1b[6~", [](const VtermScreen& v) { return TopEntry(v) == 13 && CursorEntry(v) == 19; });
  for (int up = 1; up <= 4; ++up) {
    const std::size_t before = s_->Output().size();
    s_->Send("\x1b[A");
    ASSERT_TRUE(s_->WaitFor([&](const VtermScreen&) { return s_->Output().size() > before; }, Patience))
        << "no frame for Up " << up;
  }
  EXPECT_TRUE(s_->WaitFor([](const VtermScreen& v) { return CursorEntry(v) == 15; }, Patience))
      << "a key was lost: the cursor is on entry " << CursorEntry(s_->Screen());
  Settle();
  EXPECT_EQ(CursorEntry(s_->Screen()), 15);
  EXPECT_FALSE(s_->Screen().ScreenContains("You are about to exit")) << "an answer read as Esc";
}

}  // namespace
