// What the terminal platform makes of TERM, COLORTERM, NO_COLOR and DIALSHIFT_COLORS,
// without a terminal.
#include "tui/platform/terminal/terminal_capabilities.h"

#include <gtest/gtest.h>

namespace {

using tui::platform::ColourMode;
using tui::platform::TerminalCapabilities;
using tui::platform::TerminalEnvironment;

TerminalEnvironment Env(const char* term, const char* colorTerm, const char* noColor, int terminfoColours,
                        const char* colourChoice = "") {
  return {term, colorTerm, noColor, terminfoColours, colourChoice};
}

TEST(TerminalCapabilities, FollowTheEnvironment) {
  struct Case {
    TerminalEnvironment env;
    bool monochrome;
    ColourMode colours;
    bool xtermLike;  // mouse reports, cursor shapes, the alternate screen
    bool syncMarks = xtermLike;
  } cases[] = {
      {Env("xterm-256color", "", "", 256), false, ColourMode::Indexed256, true},
      {Env("xterm-256color", "", "", -1), false, ColourMode::Indexed256, true},  // by its name alone
      {Env("st-256color", "", "", 256), false, ColourMode::Indexed256, true, false},  // st complains of the marks
      {Env("st", "", "", 8), false, ColourMode::Indexed16, true, false},
      {Env("xterm-direct", "", "", 16777216), false, ColourMode::Indexed256, true},  // by terminfo alone
      // xterm and mlterm show 256 colours whatever their entries say; screen reduces
      // them itself to what its outer terminal shows.
      {Env("xterm", "", "", 8), false, ColourMode::Indexed256, true},
      {Env("xterm-16color", "", "", 16), false, ColourMode::Indexed256, true},
      {Env("xterm-kitty", "", "", 256), false, ColourMode::Indexed256, true},
      {Env("mlterm", "", "", 8), false, ColourMode::Indexed256, true},
      {Env("screen", "", "", 8), false, ColourMode::Indexed256, true},
      {Env("screen.linux", "", "", 8), false, ColourMode::Indexed256, true},
      {Env("xterm-mono", "", "", -1), false, ColourMode::Indexed16, true},
      {Env("alacritty", "", "", 256), false, ColourMode::Indexed256, true},  // exactly 256 by terminfo
      {Env("ansi", "", "", 8), false, ColourMode::Indexed16, true},
      {Env("xtermish", "", "", 8), false, ColourMode::Indexed16, true},  // not of the family
      {Env("xterm-256color", "truecolor", "", 256), false, ColourMode::TrueColour, true},
      {Env("tmux-256color", "24bit", "", 256), false, ColourMode::TrueColour, true},
      {Env("xterm", "truecolor", "1", 8), true, ColourMode::Monochrome, true},  // NO_COLOR wins
      {Env("xterm-256color", "", "1", 256), true, ColourMode::Monochrome, true},
      {Env("linux", "", "", 8), false, ColourMode::Indexed16, false},
      {Env("linux-16color", "", "", 16), false, ColourMode::Indexed16, false},
      {Env("vt220", "truecolor", "", -1), true, ColourMode::Monochrome, false},
      {Env("vt100-am", "", "", -1), true, ColourMode::Monochrome, false},
      {Env("dumb", "", "", -1), true, ColourMode::Monochrome, false},
      {Env("", "", "", -1), true, ColourMode::Monochrome, false},  // no TERM at all
      // DIALSHIFT_COLORS chooses the depth; NO_COLOR still wins.
      {Env("xterm-256color", "", "", 256, "16"), false, ColourMode::Indexed16, true},
      {Env("linux", "", "", 8, "24bit"), false, ColourMode::TrueColour, false},
      {Env("vt220", "", "", -1, "256"), false, ColourMode::Indexed256, false},
      {Env("xterm", "truecolor", "", 8, "256"), false, ColourMode::Indexed256, true},
      {Env("xterm", "", "1", 8, "24bit"), true, ColourMode::Monochrome, true},
      {Env("xterm", "", "", 8, "88"), false, ColourMode::Indexed256, true},  // no depth it knows
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "TERM=" << c.env.Term << " COLORTERM=" << c.env.ColorTerm
                                    << " NO_COLOR=" << c.env.NoColor << " colors#" << c.env.TerminfoColours
                                    << " DIALSHIFT_COLORS=" << c.env.ColourChoice);
    const auto caps = TerminalCapabilities::Of(c.env);
    EXPECT_EQ(caps.Monochrome, c.monochrome);
    EXPECT_EQ(caps.VideoMode(), c.monochrome ? 7 : 3);
    EXPECT_EQ(caps.Colours, c.colours);
    EXPECT_EQ(caps.ReportsMice, c.xtermLike);
    EXPECT_EQ(caps.CursorShapes, c.xtermLike);
    EXPECT_EQ(caps.AlternateScreen, c.xtermLike);
    EXPECT_EQ(caps.SynchronizedUpdates, c.syncMarks);
  }
}

// GNU screen sends a lone Esc together with the key after it; no other terminal does.
TEST(TerminalCapabilities, OnlyScreenHoldsALoneEsc) {
  for (const char* term : {"screen", "screen.xterm-256color", "screen.linux"})
    EXPECT_TRUE(TerminalCapabilities::Of(Env(term, "", "", 8)).HoldsLoneEsc) << term;
  for (const char* term : {"screen-256color", "tmux-256color", "xterm", "screenx", "linux"})
    EXPECT_FALSE(TerminalCapabilities::Of(Env(term, "", "", 8)).HoldsLoneEsc) << term;
}

}  // namespace
