/*
 * Checks the text interface kit's drawing calls by running them against a headless host and
 * reading characters and attributes back from its screen. Coloured markup, toggled text, frames,
 * boxes with their shadow and growing animation, and the farewell wipe are covered in turn. Tests
 * built on the fixture share its host and set tui::CurrentAttr themselves where the starting
 * colours matter. The animation test instead installs a host of its own that records the screen at
 * each wait, since the finished box hides the frames before it.
 */
#include "tui/markup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/kit_fixture.h"
#include "tui/globals.h"
#include "tui/screen.h"
#include "tui/text.h"

namespace {

using testing_support::KitTest;

class MarkupTest : public KitTest {
 protected:
  // The attributes of the cells from (Row, Col) on, one per character expected.
  std::vector<int> Attrs(int row, int col, int count) const {
    // Held as int rather than bytes, so a failed comparison prints numbers and not characters.
    std::vector<int> attrs;
    for (int k = 0; k < count; ++k) attrs.push_back(host.AttrAt(row, col + k));
    return attrs;
  }
  // Columns count from 1 as on the screen while substr counts from 0, hence the col - 1. A count
  // running past the end of the row gives a shorter string, not an error.
  std::string Chars(int row, int col, int count) const {
    return host.RowText(row).substr(static_cast<std::size_t>(col - 1), static_cast<std::size_t>(count));
  }
  // Every cell of the screen set to a recognisable character in attribute 7.
  void FillPattern() {
    // Neighbouring cells in a row or column get different letters, so text shifted by one cell is
    // noticed. Only A to Z occur, so a frame character found later must have been drawn.
    for (int r = 1; r <= 25; ++r)
      for (int c = 1; c <= 80; ++c) tui::WriteAt(r, c, 0x07, std::string(1, static_cast<char>('A' + (r + c) % 26)));
  }
};

TEST_F(MarkupTest, HelpLineStretchesTakeTheirAttributes) {
  // Background 6 with foreground F. The ~ codes below replace only the low digit: ~C gives 0x6B,
  // ~n gives 0x60 and ~W returns to 0x6F.
  tui::CurrentAttr = 0x6F;
  const std::string line = "   ~CThe ~nENTER~C key will ~Wpick up ~Ca record and allow you to move it";
  tui::WriteMarkup(3, 7, line);
  const std::string visible = "   The ENTER key will pick up a record and allow you to move it";
  EXPECT_EQ(Chars(3, 7, static_cast<int>(visible.size())), visible);
  struct Stretch {
    int from, length, attr;
  } stretches[] = {{0, 3, 0x6F}, {3, 4, 0x6B}, {7, 5, 0x60}, {12, 10, 0x6B}, {22, 8, 0x6F},
                   {30, static_cast<int>(visible.size()) - 30, 0x6B}};
  for (const auto& s : stretches)
    EXPECT_EQ(Attrs(3, 7 + s.from, s.length), std::vector<int>(static_cast<std::size_t>(s.length), s.attr))
        << "stretch from " << s.from;

  // ~ and ^ combine before a character is written: ~R sets the foreground to C and ^g the
  // background to 2, so the space and N are 0x2C. ~W then changes the foreground alone, giving
  // 0x2F, and ~C^y replaces both halves, giving 0x6B.
  tui::WriteMarkup(4, 7, "~R^g N~Wame ~C^yX");
  EXPECT_EQ(Chars(4, 7, 7), " Name X");
  EXPECT_EQ(Attrs(4, 7, 7), (std::vector<int>{0x2C, 0x2C, 0x2F, 0x2F, 0x2F, 0x2F, 0x6B}));
}

TEST_F(MarkupTest, MarkupEdgeCases) {
  // Each case starts from 0x17, so the digit a code leaves alone stays visible: ~W gives 0x1F and
  // ^r gives 0x47. An upper-case background letter also sets the top bit, as in 0xC7, and ^&
  // restores both halves at once. A marker with nothing after it is dropped.
  struct Case {
    const char* name;
    std::string markup;
    std::string visible;  // written from column 1, followed by untouched cells
    std::vector<int> attrs;
  } cases[] = {
      {"empty", "", "", {}},
      {"doubled markers", "~~^^", "~^", {0x17, 0x17}},
      {"black", "~nx", "x", {0x10}},
      {"dark grey", "~Nx", "x", {0x18}},
      {"light grey", "~wx", "x", {0x17}},
      {"white", "~Wx", "x", {0x1F}},
      {"no colour letter", "~Qx", "x", {0x18}},
      {"red blinking background", "^Rx", "x", {0xC7}},
      {"red background", "^rx", "x", {0x47}},
      {"back to the start", "~W^Rx^&y", "xy", {0xCF, 0x17}},
      {"trailing tilde", "ab~", "ab", {0x17, 0x17}},
      {"trailing caret", "a^", "a", {0x17}},
  };
  for (const auto& c : cases) {
    tui::CurrentAttr = 0x17;
    // The dots in attribute 7 reveal a write past the visible text; for the empty case the very
    // first cell must still be a dot.
    tui::FillCells(1, 1, 1, 80, 0x07, '.');
    tui::WriteMarkup(1, 1, c.markup);
    const auto n = static_cast<int>(c.visible.size());
    EXPECT_EQ(Chars(1, 1, n + 1), c.visible + ".") << c.name;
    EXPECT_EQ(Attrs(1, 1, n), c.attrs) << c.name;
    EXPECT_EQ(host.AttrAt(1, n + 1), 0x07) << c.name;
  }
}

TEST_F(MarkupTest, MarkupWritesOneRowAtMost) {
  tui::FillCells(2, 1, 1, 80, 0x07, '.');
  tui::WriteMarkup(1, 1, std::string(100, 'x'));
  EXPECT_EQ(host.RowText(1), std::string(80, 'x'));
  EXPECT_EQ(host.RowText(2), std::string(80, '.')) << "nothing runs on into the next row";
}

TEST_F(MarkupTest, ToggledTextCentresItsVisibleCharacters) {
  const std::string text = "Sorting By Numbers ... ~Please Wait~";
  ASSERT_EQ(tui::StripChar(text, '~').size(), 34u);
  tui::FillCells(11, 1, 1, 80, 0x07, '.');
  // Column 0 asks for centring. The 34 visible characters leave 46 cells, and the text starts at
  // column 23, with 22 free cells to its left and 24 to its right. Counting the two marks as well
  // would move it left.
  tui::WriteToggled(11, 0, 0x2F, 0xAF, text);
  EXPECT_EQ(host.CharAt(11, 22), '.');
  EXPECT_EQ(Chars(11, 23, 35), "Sorting By Numbers ... Please Wait.");
  EXPECT_EQ(Attrs(11, 23, 23), std::vector<int>(23, 0x2F));
  EXPECT_EQ(Attrs(11, 46, 11), std::vector<int>(11, 0xAF)) << "the marked stretch";

  tui::WriteToggled(12, 5, 0x2F, 0xAF, "a~b~c");
  EXPECT_EQ(Chars(12, 5, 3), "abc");
  EXPECT_EQ(Attrs(12, 5, 3), (std::vector<int>{0x2F, 0xAF, 0x2F})) << "back after the second mark";
}

TEST_F(MarkupTest, DoubleFrameThreeByFour) {
  tui::DrawFrame(10, 10, 3, 4, 0x1E, 0x1F, tui::BoxStyles[2]);
  EXPECT_EQ(Chars(10, 10, 4), "\xC9\xCD\xCD\xBB");
  EXPECT_EQ(Chars(11, 10, 4), "\xBA  \xBA");
  EXPECT_EQ(Chars(12, 10, 4), "\xC8\xCD\xCD\xBC");
  EXPECT_EQ(Attrs(11, 10, 4), (std::vector<int>{0x1F, 0x1E, 0x1E, 0x1F})) << "only the fill in FillAttr";
  EXPECT_EQ(Attrs(10, 10, 4), std::vector<int>(4, 0x1F));
}

TEST_F(MarkupTest, FrameCornerCases) {
  FillPattern();
  const std::string before = host.RowText(6);
  // Eight characters: the interior stays as it was.
  tui::DrawFrame(5, 5, 4, 6, 0x1E, 0x1F, tui::BoxStyles[1].substr(0, 8));
  // Index 5 of the saved row is column 6, the first cell inside the left edge; the interior is
  // four cells wide.
  EXPECT_EQ(Chars(6, 6, 4), before.substr(5, 4));
  EXPECT_EQ(Attrs(6, 6, 4), std::vector<int>(4, 0x07));
  EXPECT_EQ(Chars(6, 5, 1), "\xB3");

  // Refilling removes the previous frame, so its characters cannot satisfy the checks that follow.
  FillPattern();
  tui::DrawFrame(3, 3, 1, 5, 0x1E, 0x1F, tui::BoxStyles[4]);  // one row of the top edge
  EXPECT_EQ(Chars(3, 3, 5), std::string(5, '\xC4'));
  EXPECT_NE(host.CharAt(4, 3), 0xC4);

  FillPattern();
  tui::DrawFrame(3, 7, 4, 1, 0x1E, 0x1F, tui::BoxStyles[4]);  // a column of the right edge
  for (int r = 3; r <= 6; ++r) EXPECT_EQ(host.CharAt(r, 7), 0xBA);
  EXPECT_NE(host.CharAt(7, 7), 0xBA);
  EXPECT_NE(host.CharAt(3, 8), 0xBA);
}

TEST_F(MarkupTest, ShadowDarkensButKeepsTheCharacters) {
  FillPattern();
  const int top = 5, left = 10, height = 4, width = 8;
  std::vector<std::string> before;
  for (int r = 1; r <= 25; ++r) before.push_back(host.RowText(r));
  tui::DrawBox(top, left, height, width, 0x1E, 0x1F, tui::BoxStyles[2], true, true, false);
  EXPECT_TRUE(host.SpeakerLog.empty()) << "without Explode the speaker is not touched";
  // The box covers rows 5 to 8 and columns 10 to 17, so this side shadow is columns 18 and 19 on
  // rows 6 to 9. The loop after it takes row 9 from column 12 to 19, meeting the side at the
  // corner.
  for (int r = top + 1; r <= top + height; ++r) {
    for (int c = left + width; c <= left + width + 1; ++c) {
      EXPECT_EQ(host.AttrAt(r, c), 0x08) << r << "," << c;
      EXPECT_EQ(host.CharAt(r, c), static_cast<std::uint8_t>(before[r - 1][c - 1]));
    }
  }
  for (int c = left + 2; c <= left + width + 1; ++c) {
    EXPECT_EQ(host.AttrAt(top + height, c), 0x08);
    EXPECT_EQ(host.CharAt(top + height, c), static_cast<std::uint8_t>(before[top + height - 1][c - 1]));
  }
  EXPECT_EQ(host.AttrAt(top + height, left + 1), 0x07) << "the shadow starts two columns right";
  EXPECT_EQ(host.AttrAt(top + height + 1, left + 5), 0x07);
  EXPECT_EQ(host.CharAt(top, left), 0xC9);
}

// A headless host that notes, at every wait, where the frame on the screen has its
// top-left and bottom-right corners: one frame of the animation per wait.
class FrameWatchingHost : public tui::platform::Headless {
 public:
  struct Corners {
    int top = 0, left = 0, bottom = 0, right = 0;
  };
  std::vector<Corners> Frames;
  // The scan keeps the last match for each corner, so it reports the newest frame only because
  // each larger frame overdraws the one before. A corner not found stays 0, which is no screen
  // position. Passing the wait on keeps the virtual clock running.
  void Delay(unsigned ms) override {
    Corners seen;
    for (int r = 1; r <= 25; ++r)
      for (int c = 1; c <= 80; ++c) {
        if (CharAt(r, c) == 0xC9) seen.top = r, seen.left = c;
        if (CharAt(r, c) == 0xBC) seen.bottom = r, seen.right = c;
      }
    Frames.push_back(seen);
    Headless::Delay(ms);
  }
};

TEST(BoxAnimation, FramesGrowFromTheCentreToTheCorner) {
  FrameWatchingHost watching;
  // Without the fixture, the test must install its host and start the kit itself, before anything
  // is drawn.
  tui::platform::UseHost(watching);
  tui::StartKit();
  tui::DrawBox(2, 5, 22, 70, 0x6F, 0x6F, tui::BoxStyles[2], false, false, true);
  ASSERT_EQ(watching.Frames.size(), 18u);
  EXPECT_EQ(watching.Frames.front().top, 11);
  EXPECT_EQ(watching.Frames.front().left, 38);
  // From first to last frame the left edge moves 33 columns in 17 steps, so it can advance every
  // time. The top has only 9 rows to climb and must repeat some, hence LE there and LT for the
  // left.
  for (std::size_t k = 1; k < watching.Frames.size(); ++k) {
    const auto& a = watching.Frames[k - 1];
    const auto& b = watching.Frames[k];
    EXPECT_LE(b.top, a.top);
    EXPECT_LT(b.left, a.left);
    EXPECT_GE(b.bottom, a.bottom);
    EXPECT_GE(b.right, a.right);
  }
  const auto& last = watching.Frames.back();
  EXPECT_EQ(last.top, 2);
  EXPECT_EQ(last.left, 5);
  EXPECT_LE(last.bottom, 23) << "no growing frame reaches past the box";
  EXPECT_LE(last.right, 74);
}

TEST_F(MarkupTest, HelpBoxExplodesInEighteenRisingSteps) {
  tui::DrawBox(2, 5, 22, 70, 0x6F, 0x6F, tui::BoxStyles[2], true, true, true);
  std::vector<unsigned> tones;
  for (const auto& e : host.SpeakerLog) tones.push_back(e.Hertz);
  ASSERT_EQ(tones.size(), 19u) << "18 growing frames and the silence";
  for (std::size_t k = 0; k < 18; ++k) EXPECT_EQ(tones[k], 300 + 200 * k);
  EXPECT_EQ(tones[17], 3700u);
  EXPECT_EQ(tones[18], 0u) << "silence after the last growing frame";
  EXPECT_EQ(host.SpeakerLog[0].TimeMs, 0u);
  EXPECT_EQ(host.SpeakerLog[17].TimeMs, 34u) << "2 ms after each frame";
  // 18 waits of 2 ms make 36, so the final drawing of the box adds no time.
  EXPECT_EQ(host.NowMs, 36u);
  // The box itself is drawn last.
  EXPECT_EQ(host.CharAt(2, 5), 0xC9);
  EXPECT_EQ(host.CharAt(23, 74), 0xBC);
  EXPECT_EQ(host.CharAt(12, 40), ' ');
}

TEST_F(MarkupTest, ExplodingWithoutSoundLeavesTheSpeakerAlone) {
  tui::DrawBox(2, 5, 22, 70, 0x6F, 0x6F, tui::BoxStyles[2], false, false, true);
  EXPECT_TRUE(host.SpeakerLog.empty());
  EXPECT_EQ(host.NowMs, 36u) << "the animation keeps its pace";
  EXPECT_EQ(host.CharAt(2, 5), 0xC9);
}

TEST_F(MarkupTest, FarewellWipeEndsOnTheTopRow) {
  FillPattern();
  // Differs from both 0x1F and 7, so neither the row's attribute nor the final CurrentAttr can
  // pass merely by being left unchanged.
  tui::CurrentAttr = 0x1E;
  tui::FarewellWipe("Goodbye");
  const std::string expected = tui::Centre("Goodbye", 80, ' ');
  EXPECT_EQ(host.RowText(1), expected);
  for (int c = 1; c <= 80; ++c) EXPECT_EQ(host.AttrAt(1, c), 0x1F);
  for (int r = 2; r <= 25; ++r) {
    EXPECT_EQ(host.RowText(r), std::string(80, ' ')) << "row " << r;
    // ASSERT ends the test at the first wrong cell instead of reporting up to 1920 of them.
    for (int c = 1; c <= 80; ++c) ASSERT_EQ(host.AttrAt(r, c), 0x07);
  }
  EXPECT_EQ(tui::CurrentAttr, 7);
  EXPECT_EQ(host.CursorRow, 2);
  EXPECT_EQ(host.CursorCol, 1);
  EXPECT_EQ(host.ClosingLine, "Goodbye") << "the line to leave on the shell's screen, not centred";
}

}  // namespace
