/*
 * Checks the drawing of the entry list by reading back the characters and attributes it leaves on
 * the host's 80-column screen. The fixture and the tests set shared globals (the directory,
 * ListView, the path, the colour scheme), then call the drawing functions and compare cells. Order
 * matters: DrawMainFrame lays down the frame and its blank fill, DrawPage puts entries on rows 6
 * to 23, and DrawEntryLine then paints the cursor line and the scroll bar in column 66. ShiftTop
 * moves what these have drawn, so its test runs all three first.
 */
#include "editor/entry_list.h"

#include <gtest/gtest.h>

#include <string>

#include "editor/directory_file.h"
#include "support/directory_fixture.h"
#include "support/kit_fixture.h"
#include "tui/globals.h"

namespace {

using testing_support::EntryFields;

constexpr std::uint8_t Frame = 0xBA;  // the double frame's side

class EntryListTest : public testing_support::KitTest {
 protected:
  // The scheme, ListView and the path are globals that outlive a test, so each test starts by
  // putting them back; otherwise a monochrome scheme or a scrolled TopLine would leak into the
  // next one.
  void SetUp() override {
    testing_support::KitTest::SetUp();
    editor::ChooseScheme(false);
    editor::ListView = {};
    editor::DirectoryPath = "/home/sysop/TELIX.FON";
  }
  // Fills the directory and sizes the view to it. The list has 18 rows, so 100 entries give 18
  // visible rows and 1 entry gives 1. ListView was emptied by SetUp, so the drawing tests need
  // this call, or their own VisibleRows, first.
  void UseDirectory(int count) {
    testing_support::FillNumberedDirectory(count);
    editor::ListView.VisibleRows = static_cast<std::int16_t>(std::min(count, 18));
    editor::ListView.HighlightAttr = editor::BarAttr;
  }
  // The 64 cells of a list line, columns 2 to 65.
  std::string ListLine(int row) const { return host.RowText(row).substr(1, 64); }
  // The scroll bar's column, rows 6 to 23.
  std::string ScrollColumn() const {
    std::string column;
    for (int row = 6; row <= 23; ++row) column += static_cast<char>(host.CharAt(row, 66));
    return column;
  }

  testing_support::DirectoryScope directory;
};

// Pads with blanks to the column's width, which counts the separator: a name of up to 25 bytes
// takes 26 cells, a number of up to 17 takes 18. Longer text would be cut.
std::string Field(std::string text, std::size_t width) {
  text.resize(width, ' ');
  return text;
}

// A line's 64 cells are the marker (1), the number and a blank (4), the name (26), the BBS number
// (18), the date (9) and the call count (6). The marker \x10 shows on a carried entry, and in
// monochrome on the plain cursor bar too.
TEST_F(EntryListTest, ListLinesShowEveryFieldInItsColumns) {
  struct Case {
    const char* what;
    bool monochrome;
    bool carry;  // drawn in CarryAttr, else BarAttr
    int n;
    EntryFields entry;
    std::string expected;  // the 64 cells from column 2
  } cases[] = {
      {"entry 7, never called", false, false, 7, {"Mary's BBS", "555-1234", "123191", 0},
       " " + std::string("  7 ") + Field("Mary's BBS", 26) + Field("555-1234", 18) +
           "12-31-91 " + "    0 "},
      {"entry 999 carried, 65535 calls", false, true, 999, {"X", "1", "010192", 65535},
       "\x10" "999 " + Field("X", 26) + Field("1", 18) + "01-01-92 " + "65535 "},
      {"a LastOn of blanks", false, false, 12, {"Blank Date", "2", "      ", 5},
       std::string(" ") + " 12 " + Field("Blank Date", 26) + Field("2", 18) + "  -  -   " + "    5 "},
      {"a LastOn of NULs shows blank cells", false, false, 12,
       {"Nul Date", "3", std::string(6, '\0'), 12},
       std::string(" ") + " 12 " + Field("Nul Date", 26) + Field("3", 18) + "  -  -   " + "   12 "},
      {"a 25-byte name without terminator", false, false, 1,
       {"ABCDEFGHIJKLMNOPQRSTUVWXY", "12345678901234567", "063092", 100},
       std::string(" ") + "  1 " + "ABCDEFGHIJKLMNOPQRSTUVWXY " + "12345678901234567 " +
           "06-30-92 " + "  100 "},
      {"monochrome: the cursor bar shows the marker", true, false, 3, {"Mono", "4", "010190", 1},
       "\x10" "  3 " + Field("Mono", 26) + Field("4", 18) + "01-01-90 " + "    1 "},
  };
  // The full 999 entries, so that the record of each case's n exists, up to index 998.
  UseDirectory(999);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    editor::ChooseScheme(c.monochrome);
    editor::Directory.Records[static_cast<std::size_t>(c.n - 1)] = testing_support::MakeEntry(c.entry);
    editor::ListView.TopLine = static_cast<std::int16_t>(c.n);  // the line lands on row 6
    const std::uint8_t attr = c.carry ? editor::CarryAttr : editor::BarAttr;
    editor::DrawEntryLine(attr, static_cast<std::int16_t>(c.n));
    EXPECT_EQ(ListLine(6), c.expected);
    for (int col = 2; col <= 65; ++col) ASSERT_EQ(host.AttrAt(6, col), attr) << "column " << col;
  }
}

TEST_F(EntryListTest, EveryByteOfANameShowsAsItsGlyph) {
  std::string bytes;
  for (int b = 1; b <= 31; ++b) bytes += static_cast<char>(b);
  for (int b = 128; b <= 255; ++b) bytes += static_cast<char>(b);
  std::vector<EntryFields> chunks;
  // A name holds 25 bytes, so the 159 bytes make seven entries, the last with only 9. NUL is left
  // out of the run because it shows as a blank, which the end of the test checks.
  for (std::size_t at = 0; at < bytes.size(); at += 25) chunks.push_back({bytes.substr(at, 25), "", "", 0});
  testing_support::FillDirectory(chunks);
  editor::ListView.VisibleRows = static_cast<std::int16_t>(chunks.size());
  editor::DrawPage(1);
  for (std::size_t k = 0; k < bytes.size(); ++k) {
    // Names start in column 7 and entry 1 is on row 6: byte 30 is expected on row 7, column 12.
    const int row = 6 + static_cast<int>(k / 25);
    const int col = 7 + static_cast<int>(k % 25);
    ASSERT_EQ(host.CharAt(row, col), static_cast<std::uint8_t>(bytes[k])) << "byte " << k;
  }
  // The last, short chunk is filled with NULs, which show as blank cells.
  EXPECT_EQ(host.CharAt(6 + static_cast<int>(chunks.size()) - 1, 31), ' ');
}

// Positions run from 1 to 16, and the thumb stands on row 6 + position, between the arrows on rows
// 6 and 23. Among 100 entries, entry 99 still gives 15 and only entry 100 reaches 16; a single
// entry gives 1.
TEST_F(EntryListTest, ScrollBarPositions) {
  struct Case {
    int count, n, position;
  } cases[] = {
      {100, 1, 1},  {100, 13, 1},  {100, 14, 2},  {100, 50, 7}, {100, 94, 15},
      {100, 99, 15}, {100, 100, 16}, {999, 188, 3}, {999, 1, 1},  {999, 999, 16}, {1, 1, 1},
  };
  for (const auto& c : cases) {
    editor::Directory.Count = static_cast<std::int16_t>(c.count);
    EXPECT_EQ(editor::ScrollBarPos(c.n), c.position) << c.count << " entries, entry " << c.n;
  }
  // The count was set by hand with no entries filled in to match, so it goes back to 0 before the
  // fixture is torn down.
  editor::Directory.Count = 0;
}

TEST_F(EntryListTest, OneEntryKeepsTheThumbOnRow7) {
  UseDirectory(1);
  editor::DrawMainFrame();
  editor::DrawPage(1);
  editor::DrawEntryLine(editor::BarAttr, 1);
  // Eighteen cells: the up arrow on row 6, the thumb on row 7, fifteen track cells on rows 8 to 22
  // and the down arrow on row 23.
  EXPECT_EQ(ScrollColumn(), "\x1E\x07" + std::string(15, '\xB0') + "\x1F");
  EXPECT_EQ(host.AttrAt(6, 66), 112);
  EXPECT_EQ(host.AttrAt(7, 66), 113);
  for (int row = 8; row <= 22; ++row) EXPECT_EQ(host.AttrAt(row, 66), 23) << row;
  EXPECT_EQ(host.AttrAt(23, 66), 112);
  // Rows below the only entry keep the frame's blank fill.
  EXPECT_EQ(ListLine(7), std::string(64, ' '));
  EXPECT_EQ(host.AttrAt(7, 2), 31);
}

TEST_F(EntryListTest, PageDrawLeavesTheScrollBarAlone) {
  UseDirectory(100);
  editor::DrawMainFrame();
  editor::DrawPage(1);
  // Column 66 still holds the frame's right side on all 18 rows, since only DrawEntryLine draws
  // the scroll bar.
  EXPECT_EQ(ScrollColumn(), std::string(18, static_cast<char>(Frame)));
  EXPECT_FALSE(tui::RedrawBusy);
  for (int row = 6; row <= 23; ++row) EXPECT_EQ(host.AttrAt(row, 2), editor::ListAttr);
  EXPECT_EQ(ListLine(23).substr(0, 12), "  18 BBS 18 ");
  // The cursor line drawn afterwards puts the thumb at its own place.
  editor::DrawEntryLine(editor::BarAttr, 14);
  // Entry 14 of 100 has position 2, hence row 8, although its own line is on row 19.
  EXPECT_EQ(host.CharAt(8, 66), 7);
}

TEST_F(EntryListTest, ShiftTopScrollsOneLineAndCarriesTheCursorBar) {
  UseDirectory(30);
  editor::DrawMainFrame();
  editor::DrawPage(1);
  editor::DrawEntryLine(editor::BarAttr, 5);  // row 10
  const std::string barAfter = host.RowText(10);

  editor::ShiftTop(+1);
  EXPECT_EQ(editor::ListView.TopLine, 2);
  EXPECT_EQ(ListLine(6).substr(0, 11), "   2 BBS 2 ");
  EXPECT_EQ(ListLine(23).substr(0, 12), "  19 BBS 19 ");
  EXPECT_EQ(host.AttrAt(23, 2), editor::ListAttr);
  // Whole rows can be compared because the thumb is on row 8, so rows 9 and 10 both have a track
  // cell in column 66.
  EXPECT_EQ(host.RowText(9), barAfter) << "the cursor bar moved up with its line";
  EXPECT_EQ(host.AttrAt(9, 30), editor::BarAttr);
  EXPECT_EQ(host.CharAt(8, 66), 7) << "the thumb stays where entry 5 put it";

  editor::ShiftTop(-1);
  EXPECT_EQ(editor::ListView.TopLine, 1);
  EXPECT_EQ(ListLine(6).substr(0, 11), "   1 BBS 1 ");
  EXPECT_EQ(host.AttrAt(6, 2), editor::ListAttr);
  EXPECT_EQ(host.AttrAt(10, 30), editor::BarAttr);
  EXPECT_EQ(host.CharAt(1, 1), 0xF0) << "nothing outside the list moved";
}

TEST_F(EntryListTest, MainFrameCells) {
  editor::DrawMainFrame();
  EXPECT_EQ(host.RowText(1), "\xF0 Dialshift v3.01" + std::string(63, ' '));
  // The path has 21 characters, leaving 59 blanks; the odd one goes to the right.
  EXPECT_EQ(host.RowText(2), std::string(29, ' ') + "/home/sysop/TELIX.FON" + std::string(30, ' '));
  for (int col = 1; col <= 80; ++col) {
    ASSERT_EQ(host.AttrAt(1, col), 112) << col;
    ASSERT_EQ(host.AttrAt(2, col), 12) << col;
    ASSERT_EQ(host.AttrAt(25, col), 31) << col;
  }
  EXPECT_EQ(host.RowText(3), "\xC9" + std::string(64, '\xCD') + "\xBB" + std::string(14, ' '));
  EXPECT_EQ(host.RowText(24), "\xC8" + std::string(64, '\xCD') + "\xBC" + std::string(14, ' '));
  EXPECT_EQ(host.RowText(12), "\xBA" + std::string(64, ' ') + "\xBA" + std::string(14, ' '));
  EXPECT_EQ(host.AttrAt(12, 1), 31);
  EXPECT_EQ(host.AttrAt(12, 30), 31);
  EXPECT_EQ(host.AttrAt(12, 70), 31);
  EXPECT_EQ(host.RowText(25), std::string(80, ' '));

  EXPECT_EQ(host.RowText(4).substr(1, 64),
            " No. BBS Name                  BBS Number        Last On  Times ");
  const std::string rule = host.RowText(5).substr(1, 64);
  // Spans are inclusive screen columns. The string starts at column 2, hence the col - 2: {3, 5}
  // fills indices 1 to 3.
  auto runs = [](std::initializer_list<std::pair<int, int>> spans) {
    std::string expected(64, ' ');
    for (auto [first, last] : spans)
      for (int col = first; col <= last; ++col) expected[static_cast<std::size_t>(col - 2)] = '\xC4';
    return expected;
  };
  // The gaps fall on the marker's column and on the blanks between the fields of a list line.
  EXPECT_EQ(rule, runs({{3, 5}, {7, 31}, {33, 49}, {51, 58}, {60, 64}}));
  for (int col = 2; col <= 64; ++col) {
    ASSERT_EQ(host.AttrAt(4, col), 28) << col;
    ASSERT_EQ(host.AttrAt(5, col), 28) << col;
  }
}

TEST_F(EntryListTest, PathLineShowsCp437FormsAndQuestionMarks) {
  struct Case {
    const char* what;
    std::string path;
    std::string shown;
  } cases[] = {
      {"plain ASCII", "/srv/bbs/TELIX.FON", "/srv/bbs/TELIX.FON"},
      {"letters with CP437 forms", "/home/Müller/Æsir/½/TELIX.FON",
       "/home/M\x81ller/\x92sir/\xAB/TELIX.FON"},
      {"box drawing and pictures", "/tmp/╔═╗☺♥/TELIX.FON", "/tmp/\xC9\xCD\xBB\x01\x03/TELIX.FON"},
      {"characters without a CP437 form", "/tmp/日本€/TELIX.FON", "/tmp/\?\?\?/TELIX.FON"},
      {"control characters", "/tmp/a\x01" "b\x1B[2J\x7F\xC2\x85/TELIX.FON",
       "/tmp/a?b?[2J\?\?/TELIX.FON"},
      {"malformed UTF-8, one ? a byte", "/tmp/\xFF\xC3/x\xE2\x82/y", "/tmp/\?\?/x\?\?/y"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(editor::PathForDisplay(c.path), c.shown);
    editor::DirectoryPath = c.path;
    editor::DrawMainFrame();
    // Centring goes by the cells shown, not the UTF-8 bytes: the box drawing path is 30 bytes long
    // but takes 20 cells, so 30 blanks precede it.
    EXPECT_EQ(host.RowText(2), tui::Centre(c.shown, 80, ' '));
  }
}

// The path is 96 characters, so row 2 keeps the slash and 79 d's, and the file name is lost.
TEST_F(EntryListTest, LongPathIsWrittenFromItsStartAndCutAtColumn80) {
  const std::string path = "/" + std::string(85, 'd') + "/TELIX.FON";
  editor::DirectoryPath = path;
  editor::DrawMainFrame();
  EXPECT_EQ(host.RowText(2), path.substr(0, 80));
  EXPECT_EQ(host.RowText(3)[0], '\xC9') << "nothing runs on into row 3";
}

}  // namespace
