// What the terminal platform makes of TERM, COLORTERM and NO_COLOR, without a terminal.
#include "tui/platform/terminal/terminal_capabilities.h"

#include <gtest/gtest.h>

namespace {

using tui::platform::ColourMode;
using tui::platform::TerminalCapabilities;
using tui::platform::TerminalEnvironment;

TEST(TerminalCapabilities, FollowTheEnvironment) {
  struct Case {
    TerminalEnvironment env;
    bool monochrome;
    ColourMode colours;
    bool xtermLike;  // mouse reports, cursor shapes, the alternate screen
    bool syncMarks = xtermLike;
  } cases[] = {
      {{"xterm-256color", "", "", 256}, false, ColourMode::Indexed256, true},
      {{"xterm-256color", "", "", -1}, false, ColourMode::Indexed256, true},  // by its name alone
      {{"st-256color", "", "", 256}, false, ColourMode::Indexed256, true, false},  // st complains of the marks
      {{"st", "", "", 8}, false, ColourMode::Indexed16, true, false},
      {{"xterm-direct", "", "", 16777216}, false, ColourMode::Indexed256, true},  // by terminfo alone
      {{"xterm", "", "", 8}, false, ColourMode::Indexed16, true},
      {{"xterm-256color", "truecolor", "", 256}, false, ColourMode::TrueColour, true},
      {{"tmux-256color", "24bit", "", 256}, false, ColourMode::TrueColour, true},
      {{"screen", "yes", "", 8}, false, ColourMode::Indexed16, true},
      {{"xterm", "truecolor", "1", 8}, true, ColourMode::Monochrome, true},  // NO_COLOR wins
      {{"xterm-256color", "", "1", 256}, true, ColourMode::Monochrome, true},
      {{"linux", "", "", 8}, false, ColourMode::Indexed16, false},
      {{"linux-16color", "", "", 16}, false, ColourMode::Indexed16, false},
      {{"vt220", "truecolor", "", -1}, true, ColourMode::Monochrome, false},
      {{"vt100-am", "", "", -1}, true, ColourMode::Monochrome, false},
      {{"dumb", "", "", -1}, true, ColourMode::Monochrome, false},
      {{"", "", "", -1}, true, ColourMode::Monochrome, false},  // no TERM at all
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "TERM=" << c.env.Term << " COLORTERM=" << c.env.ColorTerm
                                    << " NO_COLOR=" << c.env.NoColor << " colors#" << c.env.TerminfoColours);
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

}  // namespace
