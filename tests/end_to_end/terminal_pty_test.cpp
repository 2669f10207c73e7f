// The terminal platform in a real pseudo-terminal, through the probe program: raw
// mode while it runs, the terminal's settings given back on every way out, mouse
// reports asked for only when the mouse driver is reset, keys and clicks delivered,
// the first screen sent without repainting what the clear left blank.
#include <signal.h>

#include <gtest/gtest.h>

#include "support/pty_session.h"

namespace {

using testing_support::PtyOptions;
using testing_support::PtySession;
using testing_support::VtermScreen;

const std::string Probe = DIALSHIFT_BINARY_DIR "/tests/drivers/terminal_probe";

std::unique_ptr<PtySession> StartProbe(PtyOptions options = {}) {
  if (options.Args.empty()) options.Args = {"keys"};
  options.ShellScreen = testing_support::ShellLines;
  auto session = PtySession::Start(Probe, options);
  if (session && !session->WaitForText("PROBE READY")) ADD_FAILURE() << "the probe did not start";
  return session;
}

using testing_support::ExpectGivenBack;

// The mouse driver reset ("m"), and the probe's first look at the mouse taken: a
// report sent before that would be its first state rather than a change.
void ResetMouse(PtySession& s) {
  s.Send("m");
  ASSERT_TRUE(s.WaitForText("MOUSE 65535 3"));
  ASSERT_TRUE(s.WaitIdle()) << "the probe did not wait again";
}

TEST(TerminalPty, RawOnItsOwnScreenWhileRunningAndGivenBackAfterExit) {
  auto s = StartProbe();
  ASSERT_TRUE(s);
  EXPECT_TRUE(PtySession::RawMode(s->Settings()));
  EXPECT_FALSE(PtySession::RawMode(s->InitialSettings()));
  EXPECT_TRUE(s->Screen().AltScreen());
  EXPECT_EQ(s->Screen().MouseMode(), 0) << "no mouse reports before the driver is reset";
  EXPECT_FALSE(s->Screen().CursorVisible());
  s->Send("q");
  EXPECT_EQ(s->WaitForExit(), 3);
  // The cursor was hidden by the program: shown all the same, on the shell's screen.
  ExpectGivenBack(*s, "");
}

TEST(TerminalPty, TheFirstScreenIsOneClearAndOnlyTheCellsThatAreNotBlank) {
  auto s = StartProbe();
  ASSERT_TRUE(s);
  ASSERT_TRUE(s->WaitIdle()) << "the probe never waited for a key";  // all it draws first is out
  const std::string& out = s->Output();
  std::size_t clears = 0;
  for (auto at = out.find("\x1b[2J"); at != std::string::npos; at = out.find("\x1b[2J", at + 1)) ++clears;
  EXPECT_EQ(clears, 1u);
  // Row 1's 80 cells and the modes around them; the 24 blank rows are not sent.
  EXPECT_LT(out.size(), 200u);
  s->Send("q");
  EXPECT_EQ(s->WaitForExit(), 3);
}

TEST(TerminalPty, WaysOutGiveTheTerminalBack) {
  struct Case {
    const char* Name;
    std::string Keys;  // typed after the mouse is switched on
    int Signal;
    int ExitCode;
    std::string TypedAhead = "";  // typed once the probe has read Keys, before it ends
  };
  const Case cases[] = {
      {"ReturnFromMain", "r", 0, 0},
      {"RunTimeError", "e", 0, 101},
      {"SigTerm", "", SIGTERM, 128 + SIGTERM},
      {"SigInt", "", SIGINT, 128 + SIGINT},
      {"SigHup", "", SIGHUP, 128 + SIGHUP},
      {"Crash", "c", 0, 128 + SIGSEGV},
      // Keys typed while the program is busy at its end are dropped, not run by the shell.
      {"KeysTypedAheadAtExit", "w", 0, 3, "ls\r"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    auto s = StartProbe();
    ASSERT_TRUE(s);
    ResetMouse(*s);
    EXPECT_NE(s->Screen().MouseMode(), 0);
    s->Send(c.Keys);
    if (!c.TypedAhead.empty()) {
      ASSERT_TRUE(s->WaitForText("KEYS 109 119")) << "the probe took its keys";
      s->Send(c.TypedAhead);
    }
    if (c.Signal) s->Signal(c.Signal);
    EXPECT_EQ(s->WaitForExit(), c.ExitCode);
    EXPECT_EQ(s->PendingInput(), "") << "left for the shell to read";
    // The report's control characters show as '?', and none reaches the terminal.
    ExpectGivenBack(*s, c.Keys == "e" ? "Runtime error 101 writing /tmp/?]0;x?.FON" : "");
    EXPECT_EQ(s->Output().find("\x1b]0;x"), std::string::npos);
  }
}

// What is left of Out once the frames (between the synchronized-update marks) and
// every escape sequence are taken out.
std::string OutsideFrames(std::string out) {
  for (std::size_t begin; (begin = out.find("\x1b[?2026h")) != std::string::npos;) {
    const std::size_t end = out.find("\x1b[?2026l", begin);
    if (end == std::string::npos) return out.substr(begin);  // a frame left open
    out.erase(begin, end + 8 - begin);
  }
  std::string text;
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (out[i] != '\x1b') {
      text += out[i];
    } else if (i + 1 < out.size() && out[i + 1] == '[') {
      i += 2;
      while (i < out.size() && (static_cast<unsigned char>(out[i]) < 0x40 || static_cast<unsigned char>(out[i]) > 0x7E)) ++i;
    } else {
      ++i;
    }
  }
  return text;
}

// A frame of more than two rows goes out whole between the synchronized-update
// marks, and one of a row or two without them; only to a terminal that takes them:
// as it answers the question, or by its name where it never answers (st complains
// of every mark and is not asked). The emulator here answers that it does not know
// the mode.
TEST(TerminalPty, SyncMarksGoAroundLargeFramesOnlyWhereTheTerminalTakesThem) {
  struct Case {
    const char* Name;
    const char* Term;
    bool Answers;
    bool Asked;   // whether the terminal knows mode 2026
    bool Marked;  // the repaint after a resize
  } cases[] = {
      {"NeverAnswersSoItsNameDecides", "xterm-256color", false, true, true},
      {"AnswersItDoesNotKnowTheMode", "xterm-256color", true, true, false},
      {"StByItsName", "st-256color", false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    PtyOptions options;
    options.Env["TERM"] = c.Term;
    options.Answers = c.Answers;
    auto s = StartProbe(options);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->Output().find("\x1b[?2026$p") != std::string::npos, c.Asked);
    s->Send("m");  // a third row, so the repaint is large enough to tear
    ASSERT_TRUE(s->WaitForText("MOUSE 65535 3"));
    const std::size_t beforeKey = s->Output().size();
    s->Send("x");  // row 2 alone changes
    ASSERT_TRUE(s->WaitForText("KEYS 109 120"));
    const std::string key = s->Output().substr(beforeKey);
    EXPECT_EQ(key.find("\x1b[?2026"), std::string::npos) << "a one-row frame between marks";
    s->Resize(20, 60);
    ASSERT_TRUE(s->WaitForText("needs 80 x 24"));
    const std::size_t beforeRepaint = s->Output().size();
    s->Resize(25, 80);
    ASSERT_TRUE(s->WaitForText("MOUSE 65535 3"));
    const std::string repaint = s->Output().substr(beforeRepaint);
    const std::size_t begin = repaint.find("\x1b[?2026h");
    EXPECT_EQ(begin != std::string::npos, c.Marked);
    if (c.Marked && begin != std::string::npos) {
      EXPECT_EQ(OutsideFrames(repaint.substr(begin)), "") << "drawn outside the frame";
    }
    s->Send("q");
    EXPECT_EQ(s->WaitForExit(), 3);
  }
}

// A stop gives the terminal back with its own cursor shape, and the continue takes
// it again with the program's underline cursor, each time.
TEST(TerminalPty, EachStopGivesTheTerminalBackAndEachContinueSendsTheCursorShapeAgain) {
  auto s = StartProbe();
  ASSERT_TRUE(s);
  s->Send("m");  // the mouse on, the underline cursor shown
  ASSERT_TRUE(s->WaitForText("MOUSE 65535 3"));
  ASSERT_TRUE(s->WaitFor([](const VtermScreen& v) { return v.CursorVisible() && v.CursorShape() == 2; }));
  for (int stop = 1; stop <= 2; ++stop) {
    SCOPED_TRACE(testing::Message() << "stop " << stop);
    s->Signal(SIGTSTP);
    ASSERT_TRUE(s->WaitStopped(true));
    ASSERT_TRUE(s->WaitFor([](const VtermScreen& v) { return !v.AltScreen(); }));
    ExpectGivenBack(*s, "");
    s->Signal(SIGCONT);
    ASSERT_TRUE(s->WaitStopped(false));
    EXPECT_TRUE(s->WaitFor([](const VtermScreen& v) {
      return v.AltScreen() && v.ScreenContains("MOUSE 65535 3") && v.CursorVisible() && v.CursorShape() == 2;
    })) << "the underline cursor was not sent again";
  }
  s->Send("q");
  EXPECT_EQ(s->WaitForExit(), 3);
}

TEST(TerminalPty, HangUpEndsTheProgramAsSighup) {
  auto s = StartProbe();
  ASSERT_TRUE(s);
  s->HangUp();
  EXPECT_EQ(s->WaitForExit(), 128 + SIGHUP);
  EXPECT_FALSE(s->KilledBySignal()) << "it ended itself, after restoring";
}

TEST(TerminalPty, KeysArriveAsThePcKeyboardGivesThem) {
  auto s = StartProbe();
  ASSERT_TRUE(s);
  s->Send("a\x1b[A\x1bOP\r\x7f");
  EXPECT_TRUE(s->WaitForText("KEYS 97 0 72 0 59 13 8"));
  s->Send("\x1b");  // a lone Esc, after the delay
  EXPECT_TRUE(s->WaitForText("KEYS 97 0 72 0 59 13 8 27"));
  s->Send("q");
  EXPECT_EQ(s->WaitForExit(), 3);
}

TEST(TerminalPty, MouseClicksReachTheDriverAndTheCursorShows) {
  auto s = StartProbe();
  ASSERT_TRUE(s);
  ResetMouse(*s);
  EXPECT_EQ(s->Screen().MouseMode(), 2) << "clicks and drags";
  EXPECT_NE(s->Output().find("\x1b[?1006h"), std::string::npos) << "SGR reports asked for";
  s->Send("\x1b[<2;10;5M");
  EXPECT_TRUE(s->WaitForText("BTN 2 ROW 5 COL 10 PRESSES 1"));
  s->Send("\x1b[<2;11;5m");
  EXPECT_TRUE(s->WaitForText("BTN 0 ROW 5 COL 11 PRESSES 1"));
  // A quick click, press and release in one read, still reaches the driver as a press.
  s->Send("\x1b[<0;30;7M\x1b[<0;30;7m");
  EXPECT_TRUE(s->WaitForText("BTN 0 ROW 7 COL 30 PRESSES 2"));
  EXPECT_TRUE(s->Screen().CursorVisible()) << "the probe asked for the underline";
  EXPECT_EQ(s->Screen().CursorShape(), 2);
  EXPECT_EQ(s->Screen().CursorRow(), 10);
  EXPECT_EQ(s->Screen().CursorCol(), 20);
  s->Send("q");
  EXPECT_EQ(s->WaitForExit(), 3);
  ExpectGivenBack(*s, "");
}

TEST(TerminalPty, NoMouseDriverWhereTheTerminalReportsNoMice) {
  for (const char* term : {"linux", "vt100", "dumb"}) {
    SCOPED_TRACE(term);
    PtyOptions options;
    options.Env["TERM"] = term;
    auto s = StartProbe(options);
    ASSERT_TRUE(s);
    s->Send("m");
    EXPECT_TRUE(s->WaitForText("MOUSE 0 0"));
    EXPECT_EQ(s->Screen().MouseMode(), 0);
    EXPECT_EQ(s->Output().find("\x1b[?1000h"), std::string::npos);
    s->Send("q");
    EXPECT_EQ(s->WaitForExit(), 3);
  }
}

TEST(TerminalPty, VideoModeAndCommandTail) {
  struct Case {
    std::map<std::string, std::optional<std::string>> Env;
    const char* Shows;
  };
  const Case cases[] = {
      {{}, "video 3 tail[ keys /NS x]"},
      {{{"NO_COLOR", "1"}}, "video 7"},
      {{{"NO_COLOR", ""}}, "video 3"},
      {{{"TERM", "vt220"}}, "video 7"},
      {{{"TERM", "linux"}}, "video 3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Shows);
    PtyOptions options;
    options.Env = c.Env;
    options.Args = {"keys", "/NS", "x"};
    auto s = StartProbe(options);
    ASSERT_TRUE(s);
    EXPECT_TRUE(s->WaitForText(c.Shows));
    s->Send("q");
    EXPECT_EQ(s->WaitForExit(), 3);
  }
}

TEST(TerminalPty, SmallTerminalShowsANoticeAndResizeRepaints) {
  auto s = StartProbe();
  ASSERT_TRUE(s);
  for (auto [rows, cols] : {std::pair{20, 60}, {23, 80}, {24, 79}}) {
    s->Resize(rows, cols);
    EXPECT_TRUE(s->WaitForText("needs 80 x 24")) << rows << "x" << cols;
    EXPECT_FALSE(s->Screen().ScreenContains("PROBE READY"));
  }
  s->Resize(24, 80);  // 24 rows are enough: row 25 is left out
  EXPECT_TRUE(s->WaitForText("PROBE READY"));
  EXPECT_FALSE(s->Screen().ScreenContains("needs 80 x"));
  s->Resize(30, 100);
  EXPECT_TRUE(s->WaitForText("PROBE READY"));
  s->Send("x");
  EXPECT_TRUE(s->WaitForText("KEYS 120")) << "the program went on as before";
  s->Send("q");
  EXPECT_EQ(s->WaitForExit(), 3);
}

// Where the terminal has no second screen, the program's last screen stays: Finish
// clears it only for a failure. Elsewhere the shell's screen comes back either way.
TEST(TerminalPty, FinishClearsTheScreenOnlyForAFailure) {
  for (int code : {0, 1}) {
    SCOPED_TRACE(code);
    PtyOptions options{{"finish", std::to_string(code)}, {}, "", 25, 80, testing_support::ShellLines, 0};
    auto s = PtySession::Start(Probe, options);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->WaitForExit(), code);
    ExpectGivenBack(*s, "");
  }
  for (int code : {0, 1}) {
    SCOPED_TRACE(code);
    auto s = PtySession::Start(Probe, PtyOptions{{"finish", std::to_string(code)}, {{"TERM", "linux"}}, "", 25, 80, "", 0});
    ASSERT_TRUE(s);
    EXPECT_EQ(s->WaitForExit(), code);
    EXPECT_TRUE(PtySession::SameSettings(s->Settings(), s->InitialSettings()));
    EXPECT_TRUE(s->Screen().CursorVisible());
    const bool shown = s->Screen().ScreenContains("PROBE FINISH");
    EXPECT_EQ(shown, code == 0);
    if (code != 0) {
      for (int row = 1; row <= 25; ++row) {
        for (int col = 1; col <= 80; col += 13) {
          const auto cell = s->Screen().CellAt(row, col);
          ASSERT_EQ(cell.Glyph, U' ');
          ASSERT_EQ(cell.Fg.Index, 7) << "cleared in attribute 7";
          ASSERT_EQ(cell.Bg.Index, 0);
        }
      }
    }
  }
}

}  // namespace
