// What the terminal platform makes of TERM, COLORTERM and NO_COLOR, without a terminal.
#include "tui/platform/terminal_capabilities.h"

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
    bool mice;  // mouse reports and cursor shapes go together
  } cases[] = {
      {{"xterm-256color", "", ""}, false, ColourMode::Indexed16, true},
      {{"xterm-256color", "truecolor", ""}, false, ColourMode::TrueColour, true},
      {{"tmux-256color", "24bit", ""}, false, ColourMode::TrueColour, true},
      {{"screen", "yes", ""}, false, ColourMode::Indexed16, true},
      {{"xterm", "truecolor", "1"}, true, ColourMode::Monochrome, true},  // NO_COLOR wins
      {{"linux", "", ""}, false, ColourMode::Indexed16, false},
      {{"linux-16color", "", ""}, false, ColourMode::Indexed16, false},
      {{"vt220", "truecolor", ""}, true, ColourMode::Monochrome, false},
      {{"vt100-am", "", ""}, true, ColourMode::Monochrome, false},
      {{"dumb", "", ""}, true, ColourMode::Monochrome, false},
      {{"", "", ""}, true, ColourMode::Monochrome, false},  // no TERM at all
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "TERM=" << c.env.Term << " COLORTERM=" << c.env.ColorTerm
                                    << " NO_COLOR=" << c.env.NoColor);
    const auto caps = TerminalCapabilities::Of(c.env);
    EXPECT_EQ(caps.Monochrome, c.monochrome);
    EXPECT_EQ(caps.VideoMode(), c.monochrome ? 7 : 3);
    EXPECT_EQ(caps.Colours, c.colours);
    EXPECT_EQ(caps.ReportsMice, c.mice);
    EXPECT_EQ(caps.CursorShapes, c.mice);
  }
}

}  // namespace
