/*
 * Draws through the tui calls onto the test host's 80 by 25 screen and reads characters,
 * attributes, cursor shape and speaker log back from the host. Where a call must leave cells
 * alone, the screen is copied first and compared afterwards, or the neighbouring cells are looked
 * at. Rows and columns count from 1, while strings from RowText count from 0, hence the "- 1" and
 * "+ 1" in the expectations. Single texts are cut at the edges of their row, but rectangle fills
 * run on into the next row, and the cases hold both rules fixed.
 */
#include "tui/screen.h"

#include <gtest/gtest.h>

#include "support/kit_fixture.h"
#include "tui/globals.h"
#include "tui/mouse.h"

namespace {

using testing_support::KitTest;
using tui::platform::ScreenCell;

class ScreenTest : public KitTest {
 protected:
  // The whole screen, to compare before and after.
  std::array<ScreenCell, 2000> Cells() { return host.Screen().Cells(); }
};

// The four globals and the snapshot stack are first moved away from the values expected below, so
// a StartKit that left one of them alone would fail here.
TEST_F(ScreenTest, StartKitGivesTheFirstValues) {
  tui::CurrentAttr = 0x1F;
  tui::LastKey = 27;
  tui::SoundOn = false;
  tui::RedrawBusy = true;
  tui::PushScreen();
  tui::StartKit();
  EXPECT_EQ(tui::CurrentAttr, 7);
  EXPECT_EQ(tui::LastKey, 0);
  EXPECT_TRUE(tui::SoundOn);
  EXPECT_FALSE(tui::RedrawBusy);
  EXPECT_FALSE(tui::Mouse.Present);
  EXPECT_EQ(tui::SnapshotStack, nullptr);
  ASSERT_FALSE(host.SpeakerLog.empty());
  EXPECT_EQ(host.SpeakerLog.back().Hertz, 0u) << "the speaker is silenced";
}

// Mode 7 is the monochrome text mode and mode 3 a colour one. Monochrome comes first, so the
// second call has to clear the flag and not merely leave it unset.
TEST_F(ScreenTest, DetectVideoFollowsTheStartMode) {
  host.StartVideoMode = 7;
  tui::DetectVideo();
  EXPECT_TRUE(tui::Monochrome);
  host.StartVideoMode = 3;
  tui::DetectVideo();
  EXPECT_FALSE(tui::Monochrome);
  EXPECT_FALSE(tui::SnowGuard);
}

TEST_F(ScreenTest, WriteAtStopsAfterColumn80AndNeverWraps) {
  struct Case {
    int col;
    std::string text;
    std::string expectedRowTail;  // the row from column `col`
  } cases[] = {
      {75, "ABCDEFGHIJ", "ABCDEF"},
      {80, "XYZ", "X"},
      {1, "", std::string(80, ' ')},
  };
  // Blanking before each case keeps the previous text out of the tail. From column 75 six cells
  // remain, 75 to 80, so ten letters are cut to "ABCDEF".
  for (const auto& c : cases) {
    host.Screen().Cells().fill(ScreenCell{' ', 7});
    tui::WriteAt(3, c.col, 0x4E, c.text);
    EXPECT_EQ(host.RowText(3).substr(static_cast<std::size_t>(c.col - 1)), c.expectedRowTail)
        << "col " << c.col;
    EXPECT_EQ(host.RowText(4), std::string(80, ' ')) << "the next row is never touched";
    // An empty text writes no cell, so its start column keeps attribute 7 and is not checked.
    if (!c.text.empty()) {
      EXPECT_EQ(host.AttrAt(3, c.col), 0x4E);
    }
  }
}

TEST_F(ScreenTest, FillsChangeNothingForAnEmptyRectangleAndFillAttrKeepsCharacters) {
  tui::WriteAt(5, 1, 7, "keep these characters");
  const auto before = Cells();
  // The third and fourth arguments are rows and columns; a zero in either one makes the rectangle
  // empty.
  tui::FillAttr(5, 1, 0, 10, 0x70);
  tui::FillAttr(5, 1, 3, 0, 0x70);
  tui::FillCells(5, 1, 0, 10, 0x70, 'x');
  tui::FillCells(5, 1, 3, 0, 0x70, 'x');
  EXPECT_EQ(Cells(), before);

  tui::FillAttr(5, 1, 2, 4, 0x70);
  EXPECT_EQ(host.RowText(5).substr(0, 4), "keep");
  EXPECT_EQ(host.AttrAt(5, 4), 0x70);
  EXPECT_EQ(host.AttrAt(6, 4), 0x70);
  EXPECT_EQ(host.AttrAt(5, 5), 7);

  // Sixteen rows from row 7 end at row 22, so row 23 must still be blank.
  tui::FillCells(7, 66, 16, 1, 0x17, 176);
  EXPECT_EQ(host.CharAt(7, 66), 176);
  EXPECT_EQ(host.CharAt(22, 66), 176);
  EXPECT_EQ(host.AttrAt(22, 66), 0x17);
  EXPECT_EQ(host.CharAt(23, 66), ' ');
}

TEST_F(ScreenTest, AFillPastColumn80RunsOnIntoTheNextRowAndStopsAtTheScreenEnd) {
  // Four cells from column 79 are 79 and 80 of row 1, then 1 and 2 of row 2.
  tui::FillCells(1, 79, 1, 4, 0x1F, '#');
  EXPECT_EQ(host.CharAt(1, 80), '#');
  EXPECT_EQ(host.CharAt(2, 1), '#');
  EXPECT_EQ(host.CharAt(2, 2), '#');
  tui::FillCells(25, 79, 2, 10, 0x1F, '#');  // past the last cell: ignored, no crash
  EXPECT_EQ(host.CharAt(25, 80), '#');
}

TEST_F(ScreenTest, CentreWriteStartsAtTheMiddle) {
  struct Case {
    int length;
    int firstColumn;
  } cases[] = {{79, 1}, {20, 30}, {21, 30}, {1, 40}};
  // The spare columns are halved and rounded down: 20 characters in 79 leave 59, so 29 stay free
  // on the left and the text starts at column 30. With 21 characters 58 are spare, which gives the
  // same start.
  for (const auto& c : cases) {
    host.Screen().Cells().fill(ScreenCell{' ', 7});
    tui::CentreWrite(9, 1, 79, 0x6E, std::string(static_cast<std::size_t>(c.length), 'm'));
    const auto row = host.RowText(9);
    EXPECT_EQ(static_cast<int>(row.find('m')) + 1, c.firstColumn) << "length " << c.length;
    EXPECT_EQ(static_cast<int>(row.rfind('m')) + 1, c.firstColumn + c.length - 1);
  }
  const auto before = Cells();
  tui::CentreWrite(9, 1, 79, 0x6E, "");
  EXPECT_EQ(Cells(), before);
}

TEST_F(ScreenTest, ScrollingAStripUp24TimesBringsRow25ToRow1) {
  // Each row gets its own letter, A to Y, 20 columns wide. Only columns 1 to 10 are scrolled;
  // columns 11 to 20 stay behind as witnesses.
  for (int row = 1; row <= 25; ++row) tui::WriteAt(row, 1, 0x1F, std::string(20, static_cast<char>('A' + row - 1)));
  for (int i = 0; i < 24; ++i) tui::ScrollRegion(1, 1, 25, 10, 1, false, 7);
  EXPECT_EQ(host.RowText(1).substr(0, 10), std::string(10, 'Y'));
  EXPECT_EQ(host.AttrAt(1, 1), 0x1F);
  for (int row = 2; row <= 25; ++row) {
    EXPECT_EQ(host.RowText(row).substr(0, 10), std::string(10, ' '));
    EXPECT_EQ(host.AttrAt(row, 10), 7);
    EXPECT_EQ(host.RowText(row).substr(10, 10), std::string(10, static_cast<char>('A' + row - 1)))
        << "cells outside the strip do not move";
  }
}

TEST_F(ScreenTest, ScrollingDownMirrorsAndLinesZeroBlanksTheRectangle) {
  for (int row = 6; row <= 8; ++row) tui::WriteAt(row, 2, 0x1E, std::string(3, static_cast<char>('0' + row)));
  // Rows 6 to 8 hold 666, 777 and 888. One line down drops 888 and blanks row 6.
  tui::ScrollRegion(6, 2, 3, 3, 1, true, 7);
  EXPECT_EQ(host.RowText(6).substr(1, 3), "   ");
  EXPECT_EQ(host.RowText(7).substr(1, 3), "666");
  EXPECT_EQ(host.RowText(8).substr(1, 3), "777");
  EXPECT_EQ(host.AttrAt(7, 2), 0x1E) << "attributes travel with their cells";
  tui::ScrollRegion(6, 2, 3, 3, 0, false, 0x40);
  for (int row = 6; row <= 8; ++row) {
    EXPECT_EQ(host.RowText(row).substr(1, 3), "   ");
    EXPECT_EQ(host.AttrAt(row, 3), 0x40);
  }
}

TEST_F(ScreenTest, CursorShapes) {
  tui::HideCursor();
  EXPECT_EQ(std::pair(host.CursorStart, host.CursorEnd), std::pair(20, 0));
  tui::ShowCursor();
  EXPECT_EQ(std::pair(host.CursorStart, host.CursorEnd), std::pair(6, 7));
}

TEST_F(ScreenTest, SnapshotsRestoreLastInFirstOut) {
  const auto empty = Cells();
  tui::PopScreen();
  EXPECT_EQ(Cells(), empty) << "popping an empty stack changes nothing";

  // This snapshot holds the untouched screen and the next one the first drawing, so the pops must
  // return them in the opposite order.
  tui::PushScreen();
  tui::WriteAt(1, 1, 0x1F, "first drawing");
  const auto afterFirst = Cells();
  tui::PushScreen();
  tui::FillCells(1, 1, 25, 80, 0x6F, '*');
  tui::PopScreen();
  EXPECT_EQ(Cells(), afterFirst);
  tui::PopScreen();
  EXPECT_EQ(Cells(), empty);
  EXPECT_EQ(tui::SnapshotStack, nullptr);
}

TEST_F(ScreenTest, ClearScreenFillsWithCurrentAttr) {
  tui::CurrentAttr = 0x1F;
  tui::WriteAt(12, 40, 0x4E, "x");
  tui::ClearScreen();
  for (int row = 1; row <= 25; ++row) {
    EXPECT_EQ(host.RowText(row), std::string(80, ' '));
    EXPECT_EQ(host.AttrAt(row, 40), 0x1F);
  }
}

}  // namespace

namespace {

class ScreenClipTest : public testing_support::KitTest {};

TEST_F(ScreenClipTest, TextsNeverLeaveTheirRow) {
  const auto before = host.Screen().Cells();
  // The text covers columns -5 to 4. The characters 0 to 5 fall on columns -5 to 0 and are lost,
  // so 6 lands in column 1.
  tui::WriteAt(10, -5, 0x1F, "0123456789");
  EXPECT_EQ(host.RowText(10).substr(0, 4), "6789") << "the part left of column 1 is dropped";
  // The text is longer than both the 79 columns given and the row, so it fills column 80 as well
  // and is cut there.
  tui::CentreWrite(12, 1, 79, 0x1F, std::string(100, 'w'));
  EXPECT_EQ(host.RowText(12), std::string(80, 'w'));
  for (int row : {9, 11, 13}) {
    for (int col = 1; col <= 80; ++col) {
      EXPECT_EQ(host.Screen().At(row, col), before[static_cast<std::size_t>((row - 1) * 80 + col - 1)]);
    }
  }
}

}  // namespace
