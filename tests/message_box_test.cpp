/*
 * Runs the message box on a scripted host and compares what it draws and answers. Each test queues
 * its keys or mouse states first, because Ask returns only once the box has its answer. By then
 * the box is gone, so the fixture copies the screen at the first key read or mouse poll, and the
 * layout checks read that copy. Ask also checks that the caller's screen, attribute and pointer
 * come back unchanged.
 */
#include "tui/message_box.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "support/cell_text.h"
#include "support/kit_fixture.h"
#include "support/watching_host.h"
#include "tui/globals.h"
#include "tui/keyboard.h"
#include "tui/mouse.h"
#include "tui/screen.h"
#include "tui/text.h"

namespace {

using testing_support::WatchingHost;
using tui::platform::LeftButton;

constexpr const char* ExitText = "You are about to exit the Dialshift";
// A tilde marks the letter that picks a choice and is not drawn. Answers count from 1 in this
// order, so q gives 2; 0 is left for Esc.
constexpr const char* ExitChoices = "~Save Changes;~Quit without saving;~Abort";

class MessageBoxTest : public testing_support::KitFixture<WatchingHost> {
 protected:
  void SetUp() override {
    KitFixture::SetUp();
    tui::Mouse.Init(true);
    // A caller's screen of letters in its own colour, to be found again afterwards.
    tui::CurrentAttr = 0x1B;
    // The row number is the attribute and the letter depends on row and column, as in g with
    // attribute 2 at row 2, column 3, so cells put back a row off show up in the comparison.
    for (int r = 1; r <= 25; ++r)
      for (int c = 1; c <= 80; ++c)
        tui::WriteAt(r, c, static_cast<std::uint8_t>(r), std::string(1, static_cast<char>('a' + (r * c) % 26)));
    // Only after the drawing: Ask expects that nothing was written while the pointer was shown.
    tui::Mouse.Show();
    host.SpeakerLog.clear();
    // The box as it stands when its wait takes the first key or mouse state.
    host.OnKeyRead = [this] {
      if (!seen) seen = host.Screen();
    };
    host.OnPoll = [this](std::uint16_t) { host.OnKeyRead(); };
  }

  // Asks, and checks that the caller's screen, CurrentAttr and pointer are as before.
  int Ask(const std::string& text, const std::string& choices) {
    const auto before = host.Screen().Cells();
    const int answer = tui::MessageBox(text, choices);
    EXPECT_EQ(host.Screen().Cells(), before) << "the screen is restored";
    EXPECT_EQ(tui::CurrentAttr, 0x1B);
    EXPECT_EQ(tui::Mouse.ShowCount, 1);
    EXPECT_EQ(host.WritesWhilePointerShown, 0);
    EXPECT_FALSE(host.ScreenChangedSinceShown());
    // A leftover key would reach the next box of the same test, and means that this one closed
    // before the script had run out.
    EXPECT_TRUE(host.ScriptEmpty());
    return answer;
  }
  std::string Seen(int row, int col, int count) const {
    return testing_support::CellText(*seen, row, col, count);
  }
  int SeenAttr(int row, int col) const { return seen->At(row, col).Attr; }

  // Empty until a box waits for input, and filled only while empty: a test that inspects several
  // boxes must reset it before each.
  std::optional<tui::platform::CellBuffer> seen;
};

TEST_F(MessageBoxTest, ExitDialogLayout) {
  host.PushChar('q');
  EXPECT_EQ(Ask(ExitText, ExitChoices), 2);
  ASSERT_TRUE(seen);
  // Frame: W 55 and H 6 from Top 8, Left 13.
  EXPECT_EQ(Seen(8, 13, 1), "\xC9");
  EXPECT_EQ(Seen(8, 67, 1), "\xBB");
  EXPECT_EQ(Seen(13, 13, 1), "\xC8");
  EXPECT_EQ(Seen(13, 67, 1), "\xBC");
  EXPECT_EQ(SeenAttr(8, 13), 0x6F);
  EXPECT_EQ(SeenAttr(10, 14), 0x6F) << "the interior";
  EXPECT_EQ(SeenAttr(14, 69), 0x08) << "the shadow";
  EXPECT_EQ(SeenAttr(9, 68), 0x08);
  // The text on row 9, centred between columns 1 and 79.
  EXPECT_EQ(Seen(9, 23, 35), ExitText);
  EXPECT_EQ(SeenAttr(9, 23), 0x6E);
  // The buttons on row 11, the first selected, shadows on the box's brown.
  EXPECT_EQ(Seen(11, 15, 15), " Save Changes \xDC");
  // A button starts 5 columns plus the length of the previous choice, tilde included, after that
  // button: ~Save Changes has 13 characters, so 15 + 18 = 33, and ~Quit without saving has 20, so
  // 33 + 25 = 58.
  EXPECT_EQ(Seen(11, 33, 21), " Quit without saving ");
  EXPECT_EQ(Seen(11, 58, 8), " Abort \xDC");
  EXPECT_EQ(SeenAttr(11, 15), 0x70);
  // The hot letter follows the leading blank and has its own colour: 0x7C against 0x70 on the
  // selected button, 0x2C against 0x2F on another.
  EXPECT_EQ(SeenAttr(11, 16), 0x7C);
  EXPECT_EQ(SeenAttr(11, 33), 0x2F);
  EXPECT_EQ(SeenAttr(11, 34), 0x2C);
  EXPECT_EQ(SeenAttr(11, 29), 0x60);
  // Abort covers columns 58 to 64; the shadow below it is shifted one to the right, to 59 through
  // 65.
  EXPECT_EQ(Seen(12, 59, 7), std::string(7, '\xDF'));
  EXPECT_EQ(SeenAttr(12, 59), 0x60);
  EXPECT_FALSE(host.SpeakerLog.empty()) << "SoundOn: the box opens with its tone";
}

TEST_F(MessageBoxTest, GeometryFollowsTextAndButtons) {
  struct Case {
    const char* name;
    std::string text, choices;
    int top, left, width, height;
    std::vector<int> lineCols;  // where each line of the text starts, from row Top + 1
    std::vector<std::pair<int, std::string>> buttons;  // column and visible label on the button row
  } cases[] = {
      {"buttons wider than the text", "Hi", "~One;~Two;~Three", 8, 25, 30, 6, {39},
       {{27, " One "}, {36, " Two "}, {45, " Three "}}},
      {"two lines, counted trimmed", "Line one;   two   ", "", 8, 33, 14, 7, {36, 36}, {{38, " OK "}}},
      {"ten choices at most", "?", "a;b;c;d;e;f;g;h;i;j;k", 8, 10, 61, 6, {40}, {{12, " a "}, {66, " j "}}},
      {"labels cut to 40", "?", std::string(50, 'x'), 8, 18, 44, 6, {40}, {{20, " " + std::string(39, 'x')}}},
  };
  for (const auto& c : cases) {
    seen.reset();
    host.PushChar(27);
    EXPECT_EQ(Ask(c.text, c.choices), 0) << c.name;
    ASSERT_TRUE(seen) << c.name;
    const int bottom = c.top + c.height - 1, right = c.left + c.width - 1;
    EXPECT_EQ(Seen(c.top, c.left, 1), "\xC9") << c.name;
    EXPECT_EQ(Seen(bottom, right, 1), "\xBC") << c.name;
    for (std::size_t j = 0; j < c.lineCols.size(); ++j) {
      const std::string line = tui::NthPart(c.text, static_cast<int>(j) + 1, ';');
      const int row = c.top + 1 + static_cast<int>(j);
      // A line starts at column 40 less half its length, rounded down: 2 characters give 39, and
      // 9, outer blanks included, give 36.
      EXPECT_EQ(Seen(row, c.lineCols[j], static_cast<int>(line.size())), line) << c.name;
    }
    // Below the buttons come their shadow row and the bottom frame: 8 + 6 - 3 = 11, or 8 + 7 - 3 =
    // 12 with two lines of text.
    const int buttonRow = c.top + c.height - 3;
    for (const auto& [col, label] : c.buttons)
      EXPECT_EQ(Seen(buttonRow, col, static_cast<int>(label.size())), label) << c.name;
  }
  // The eleventh choice is left out: it would stand at column 72, and the selection
  // wraps from the first button to the tenth.
  seen.reset();
  host.PushExtended(tui::scan::ShiftTab);
  host.PushChar('\r');
  EXPECT_EQ(Ask("?", "a;b;c;d;e;f;g;h;i;j;k"), 10);
  EXPECT_NE(Seen(11, 72, 3), " k ");
}

TEST(MessageLine, TheLinesTrimmedAndJoinedByABlank) {
  EXPECT_EQ(tui::MessageLine("The file X does not exist!;You must be;  in it.  "),
            "The file X does not exist! You must be in it.");
  EXPECT_EQ(tui::MessageLine("One line"), "One line");
  EXPECT_EQ(tui::MessageLine(";;  ; x ;"), "x") << "empty lines add nothing";
  const std::string longName(300, 'N');
  EXPECT_EQ(tui::MessageLine("The file " + longName + ";is gone"), "The file " + longName + " is gone")
      << "a long name is kept whole";
}

TEST_F(MessageBoxTest, LinesKeepTheirBlanks) {
  host.PushChar(27);
  Ask("Line one;   two   ", "");
  EXPECT_EQ(Seen(10, 36, 9), "   two   ");
  // The leading blank has the text's attribute and not the interior's 0x6F, so it was written as
  // part of the line.
  EXPECT_EQ(SeenAttr(10, 36), 0x6E);
}

// Without a tilde a choice has no letter: q is passed over and the box waits on for the Esc behind
// it. The OK that replaces an empty or blank list does answer to its letter, in either case.
TEST_F(MessageBoxTest, ChoicesWithoutAHotLetter) {
  struct Case {
    const char* name;
    std::string choices;
    int col;            // where the button stands on row 11
    std::string label;
    std::function<void(WatchingHost&)> script;
    int answer;
  } cases[] = {
      {"QUIT by Enter", "QUIT", 37, " QUIT ", [](WatchingHost& h) { h.PushChar('\r'); }, 1},
      {"QUIT by Space", "QUIT", 37, " QUIT ", [](WatchingHost& h) { h.PushChar(' '); }, 1},
      {"QUIT has no letter", "QUIT", 37, " QUIT ", [](WatchingHost& h) { h.PushChar('q'); h.PushChar(27); }, 0},
      {"QUIT by a click", "QUIT", 37, " QUIT ",
       [](WatchingHost& h) { h.PushMouse(11, 38, LeftButton, 3); h.PushMouse(11, 38, 0, 2); }, 1},
      {"QUIT and Esc", "QUIT", 37, " QUIT ", [](WatchingHost& h) { h.PushChar(27); }, 0},
      {"empty gives OK", "", 38, " OK ", [](WatchingHost& h) { h.PushChar('o'); }, 1},
      {"blanks give OK", "   ", 38, " OK ", [](WatchingHost& h) { h.PushChar('O'); }, 1},
  };
  for (const auto& c : cases) {
    seen.reset();
    c.script(host);
    EXPECT_EQ(Ask("Is it?", c.choices), c.answer) << c.name;
    ASSERT_TRUE(seen) << c.name;
    // One line: Top 8, the button on row 11, centred by its label's length.
    EXPECT_EQ(Seen(11, c.col, static_cast<int>(c.label.size())), c.label) << c.name;
  }
}

TEST_F(MessageBoxTest, EscAnswersZeroWhateverIsSelected) {
  for (int tabs = 0; tabs < 3; ++tabs) {
    for (int k = 0; k < tabs; ++k) host.PushChar('\t');
    host.PushChar(27);
    EXPECT_EQ(Ask(ExitText, ExitChoices), 0) << tabs << " tabs";
    EXPECT_EQ(tui::LastKey, 27);
  }
  host.PushExtended(tui::scan::Left);
  host.PushChar('\r');
  EXPECT_EQ(Ask(ExitText, ExitChoices), 3) << "Left from the first wraps to the last";
}

TEST_F(MessageBoxTest, TheWheelChangesNothingInABox) {
  // Notches over the selected button, and over the box's text, then Enter.
  host.PushWheel(11, 20, 1);
  host.PushWheel(9, 40, -2);
  host.PushChar('\r');
  // The script check in Ask proves that the notches were read and not left in the queue.
  EXPECT_EQ(Ask(ExitText, ExitChoices), 1) << "the first button still selected";
  EXPECT_EQ(tui::LastKey, 13);
}

TEST_F(MessageBoxTest, NoToneWithoutSound) {
  tui::SoundOn = false;
  host.PushChar('s');
  EXPECT_EQ(Ask(ExitText, ExitChoices), 1);
  EXPECT_TRUE(host.SpeakerLog.empty());
}

}  // namespace
