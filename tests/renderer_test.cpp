// The renderer's bytes, played into a terminal emulator, must show exactly the cell
// grid: glyphs, colours and blink, after every flush of a series of changes.
#include "tui/platform/terminal/renderer.h"

#include <gtest/gtest.h>

#include <random>

#include "support/vterm_screen.h"
#include "tui/platform/cp437.h"

namespace {

using testing_support::VtermCell;
using testing_support::VtermScreen;
using tui::platform::CellBuffer;
using tui::platform::ColourMode;
using tui::platform::CursorState;
using tui::platform::Renderer;
using tui::platform::ScreenCell;

// PC colour numbers hold blue in bit 0 and red in bit 2, ANSI numbers the other way round, so the
// table swaps those two bits: PC 1 (blue) becomes 4, PC 3 (cyan) becomes 6.
constexpr int AnsiOfPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};
// Colours as 0xRRGGBB by PC number. Number 6 has half the green of a plain dark yellow, which
// makes it brown, so the table cannot be computed from the colour bits alone.
constexpr std::uint32_t Vga[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                   0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                   0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

// Fails when a byte below 32 (or DEL) is sent outside an escape sequence: a control
// character in the content would move the cursor or worse.
void ExpectNoBareControls(const std::string& out) {
  // A failed ASSERT leaves only this helper; the calling test goes on and still feeds the bytes to
  // the emulator.
  for (std::size_t i = 0; i < out.size(); ++i) {
    const auto b = static_cast<unsigned char>(out[i]);
    if (b == 0x1B) {
      ASSERT_LT(i + 1, out.size()) << "an escape at the very end";
      if (out[i + 1] == '[') {
        // A control sequence is ESC [, then parameter and intermediate bytes from 0x20 to 0x3F,
        // then one final byte from 0x40 up. In "\x1b[10;40H" the scan starts at the 1 and stops at
        // the H.
        std::size_t j = i + 2;
        while (j < out.size() && static_cast<unsigned char>(out[j]) >= 0x20 &&
               static_cast<unsigned char>(out[j]) <= 0x3F)
          ++j;
        ASSERT_LT(j, out.size());
        ASSERT_GE(static_cast<unsigned char>(out[j]), 0x40) << "a broken control sequence at " << i;
        // Stops on the final byte; the loop's own step then moves past it.
        i = j;
      } else {
        // Any other escape counts as two bytes. A three-byte one such as ESC ( 0 leaves its last
        // byte to the plain check below, which it passes as a printable character.
        ++i;
      }
      continue;
    }
    // Bytes from 0x80 up pass, since the text may be UTF-8.
    ASSERT_GE(b, 0x20) << "control byte " << int(b) << " at " << i;
    ASSERT_NE(b, 0x7F) << "DEL at " << i;
  }
}

// Stops at the first wrong cell, so one shifted line does not report up to 2000 failures; the
// trace names that cell.
void ExpectScreenShows(const VtermScreen& term, const CellBuffer& cells, ColourMode mode) {
  for (int row = 1; row <= 25; ++row) {
    for (int col = 1; col <= 80; ++col) {
      const ScreenCell want = cells.At(row, col);
      const VtermCell got = term.CellAt(row, col);
      SCOPED_TRACE(testing::Message() << "cell " << row << "," << col << " ch " << int(want.Ch)
                                      << " attr " << int(want.Attr));
      ASSERT_EQ(got.Glyph, tui::platform::Cp437ToUnicode(want.Ch));
      // Bit 7 of the attribute is blink, which leaves three bits for the background. 0x9F is
      // blinking, background 1, foreground 15.
      ASSERT_EQ(got.Blink, (want.Attr & 0x80) != 0);
      // A default colour would depend on the user's terminal theme, so both colours must have been
      // set explicitly.
      ASSERT_FALSE(got.Fg.Default);
      ASSERT_FALSE(got.Bg.Default);
      if (mode == ColourMode::TrueColour) {
        ASSERT_EQ(got.Fg.Rgb, Vga[want.Attr & 15]);
        ASSERT_EQ(got.Bg.Rgb, Vga[(want.Attr >> 4) & 7]);
      } else if (mode == ColourMode::Indexed256) {
        ASSERT_EQ(got.Fg.Index, tui::platform::Xterm256OfPc[want.Attr & 15]);
        ASSERT_EQ(got.Bg.Index, tui::platform::Xterm256OfPc[(want.Attr >> 4) & 7]);
      } else {
        // The low three bits go through the table and the bright bit adds 8. Attribute 0x1E has
        // foreground 14, giving 3 + 8 = 11, and background 1, giving 4.
        ASSERT_EQ(got.Fg.Index, AnsiOfPc[want.Attr & 7] + (want.Attr & 8));
        ASSERT_EQ(got.Bg.Index, AnsiOfPc[(want.Attr >> 4) & 7]);
      }
    }
  }
}

class RendererColours : public testing::TestWithParam<ColourMode> {};

// Renderer, emulator and buffer live through all the rounds, so each output is applied to what the
// earlier ones left. A cell wrongly skipped in one round shows up as a mismatch.
TEST_P(RendererColours, EmulatorMatchesTheBufferAfterEveryFlushOfRandomChanges) {
  Renderer renderer(GetParam());
  VtermScreen term;
  CellBuffer cells;
  // The fixed seed repeats the same changes on each run, so a failing round can be reproduced.
  std::mt19937 random(12345);
  std::uniform_int_distribution<int> byte(0, 255), index(0, 1999), count(0, 300);
  for (int round = 0; round < 60; ++round) {
    // Round 0 writes all 2000 cells in order; later rounds change 0 to 300 places, and the same
    // place may be drawn twice.
    const int changes = round == 0 ? 2000 : count(random);
    for (int i = 0; i < changes; ++i) {
      const int at = round == 0 ? i : index(random);
      cells.Set(at, ScreenCell{static_cast<std::uint8_t>(byte(random)), static_cast<std::uint8_t>(byte(random))});
    }
    if (round % 7 == 3) {  // a run of equal cells, as fills and scrolls make
      for (int col = 1; col <= 80; ++col) cells.At(12, col) = ScreenCell{' ', 0x1F};
    }
    // The cursor wanders over the rows and columns and is hidden in odd rounds. Round 12 puts it
    // at row 13, column 1 + 84 % 80 = 5.
    const CursorState cursor{1 + round % 25, 1 + (round * 7) % 80, round % 2 == 0};
    const std::string out = renderer.Render(cells, cursor);
    ExpectNoBareControls(out);
    term.Feed(out);
    ExpectScreenShows(term, cells, GetParam());
    EXPECT_EQ(term.CursorVisible(), cursor.Visible);
    // A hidden cursor may be left anywhere, so its position counts only while it shows.
    if (cursor.Visible) {
      EXPECT_EQ(term.CursorRow(), cursor.Row);
      EXPECT_EQ(term.CursorCol(), cursor.Col);
    }
  }
}

TEST_P(RendererColours, AfterItsClearOnlyTheCellsThatDifferFromABlankScreenGoOut) {
  Renderer renderer(GetParam());
  VtermScreen term;
  // Leaves coloured text and a changed current colour behind, so Clear has to cope with more than
  // a fresh terminal.
  term.Feed("\x1b[31;46mwhat the shell left\r\n\x1b[5;10Hmore of it");
  CellBuffer cells;
  for (int col = 1; col <= 12; ++col) cells.At(1, col) = ScreenCell{static_cast<std::uint8_t>('A' + col), 0x1F};
  cells.At(25, 80) = ScreenCell{' ', 0x70};  // a blank, but not in the cleared screen's colours
  cells.At(12, 40) = ScreenCell{0, 7};        // NUL: another code, shown as a blank too
  // Clear and the first frame are joined before feeding, as Render relies on the blank screen that
  // Clear leaves.
  std::string out = renderer.Clear();
  out += renderer.Render(cells, CursorState{1, 1, false});
  ExpectNoBareControls(out);
  term.Feed(out);
  ExpectScreenShows(term, cells, GetParam());
  // Twelve letters, the coloured blank and the NUL make 14 differing cells, and 2000 - 14 = 1986.
  EXPECT_LT(out.size(), 300u) << "the 1,986 blank cells are not sent again";
  EXPECT_EQ(renderer.Render(cells, CursorState{1, 1, false}), "");
}

INSTANTIATE_TEST_SUITE_P(Modes, RendererColours,
                         testing::Values(ColourMode::Indexed16, ColourMode::Indexed256, ColourMode::TrueColour),
                         [](const testing::TestParamInfo<ColourMode>& info) {
                           // The names become part of the test names, where googletest allows no
                           // spaces or punctuation.
                           switch (info.param) {
                             case ColourMode::Indexed256: return "Indexed256";
                             case ColourMode::TrueColour: return "TrueColour";
                             default: return "Indexed16";
                           }
                         });

// DEC special graphics as libvterm shows them.
char32_t DecGlyph(char c) {
  // Keyed by the letter sent while the graphics set is active. A letter missing here gives '?', so
  // a new graphics glyph in the encoding needs its line here too.
  switch (c) {
    case 'a': return U'\u2592'; case 'j': return U'\u2518'; case 'k': return U'\u2510';
    case 'l': return U'\u250C'; case 'm': return U'\u2514'; case 'n': return U'\u253C';
    case 'q': return U'\u2500'; case 't': return U'\u251C'; case 'u': return U'\u2524';
    case 'v': return U'\u2534'; case 'w': return U'\u252C'; case 'x': return U'\u2502';
    case '~': return U'\u00B7'; case '`': return U'\u25C6'; case 'f': return U'\u00B0';
    case 'g': return U'\u00B1'; case 'y': return U'\u2A7D'; case 'z': return U'\u2A7E';
    case '{': return U'\u03C0'; case '}': return U'\u00A3';
    default: return U'?';
  }
}

// Glyphs that switch between DEC special graphics and the text set, in any order,
// with the shortcuts of the cursor moves among them: every cell shows its glyph in
// the set it belongs to.
TEST(RendererGlyphs, DecGraphicsAndTextSetsAfterEveryFlushOfRandomChanges) {
  for (const bool narrow : {false, true}) {
    SCOPED_TRACE(narrow ? "narrow UTF-8" : "ASCII locale");
    // The callback gives the same answer for every character and does not consult the locale of
    // the machine running the test.
    const auto encoding = narrow ? tui::platform::GlyphEncoding::Utf8Narrow()
                                 : tui::platform::GlyphEncoding::Local([](char32_t) { return std::string(); });
    Renderer renderer(ColourMode::Indexed16, encoding);
    VtermScreen term;
    CellBuffer cells;
    // Seeded anew for each encoding, so both see the same changes. The attribute stays 0x1F, which
    // leaves the glyphs as the only thing that varies.
    std::mt19937 random(777);
    std::uniform_int_distribution<int> byte(0, 255), index(0, 1999), count(0, 200);
    for (int round = 0; round < 30; ++round) {
      const int changes = round == 0 ? 2000 : count(random);
      for (int i = 0; i < changes; ++i)
        cells.Set(round == 0 ? i : index(random), ScreenCell{static_cast<std::uint8_t>(byte(random)), 0x1F});
      const std::string out = renderer.Render(cells, CursorState{1, 1, false});
      ExpectNoBareControls(out);
      term.Feed(out);
      for (int row = 1; row <= 25; ++row) {
        for (int col = 1; col <= 80; ++col) {
          const auto& glyph = encoding.Of(cells.At(row, col).Ch);
          // The expected glyph comes from the same encoding the renderer uses, so this checks the
          // switching between the sets, not the encoding's choice of glyphs.
          char32_t want = 0;
          if (glyph.DecGraphics) want = DecGlyph(glyph.View()[0]);
          else tui::platform::DecodeUtf8(glyph.View(), want);
          ASSERT_EQ(term.CellAt(row, col).Glyph, want) << "cell " << row << "," << col << " code " << int(cells.At(row, col).Ch);
        }
      }
    }
  }
}

// The colour of a 256-colour palette entry from 16 up, as xterm defines it.
std::uint32_t Xterm256Rgb(int index) {
  // Entries 16 to 231 form a 6x6x6 cube with red changing slowest. Index 130 gives i = 114, so
  // levels 3, 1 and 0, which is 0xAF5F00. An index below 16 would read outside the array.
  constexpr int Levels[6] = {0, 95, 135, 175, 215, 255};
  // The grey ramp runs from 8 at index 232 to 238 at index 255.
  if (index >= 232) {
    const auto grey = static_cast<std::uint32_t>(8 + 10 * (index - 232));
    return grey << 16 | grey << 8 | grey;
  }
  const int i = index - 16;
  return static_cast<std::uint32_t>(Levels[i / 36] << 16 | Levels[i / 6 % 6] << 8 | Levels[i % 6]);
}

// Only compared, so no square root is needed; the largest sum, 3 * 255 * 255, fits an int.
int SquaredDistance(std::uint32_t a, std::uint32_t b) {
  int sum = 0;
  for (int shift : {16, 8, 0}) {
    // Each channel is made signed before subtracting, or a negative difference would wrap.
    const int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
    sum += d * d;
  }
  return sum;
}

TEST(Renderer, EachPcColourIsTheNearestFixedEntryOfThe256ColourPalette) {
  for (int pc = 0; pc < 16; ++pc) {
    // The strict comparison below keeps the lowest index when two entries are equally near.
    int nearest = 16;
    for (int index = 17; index < 256; ++index)
      if (SquaredDistance(Xterm256Rgb(index), Vga[pc]) < SquaredDistance(Xterm256Rgb(nearest), Vga[pc])) nearest = index;
    EXPECT_EQ(tui::platform::Xterm256OfPc[pc], nearest) << "PC colour " << pc;
  }
  // Brown stays brown, and none of the 16 themeable entries is used.
  EXPECT_EQ(tui::platform::Xterm256OfPc[6], 130);
  // Entry 19 is 0x0000AF, only 5 away from the 0xAA of PC blue.
  EXPECT_EQ(tui::platform::Xterm256OfPc[1], 19);
  for (std::uint8_t index : tui::platform::Xterm256OfPc) EXPECT_GE(index, 16);
}

TEST(Renderer, EveryCodeShowsItsGlyph) {
  Renderer renderer(ColourMode::Indexed16);
  VtermScreen term;
  CellBuffer cells;
  // Set counts cells from 0 along the rows, so code 201 lands at row 201 / 80 + 1 = 3, column 201
  // % 80 + 1 = 42.
  for (int code = 0; code < 256; ++code) cells.Set(code, ScreenCell{static_cast<std::uint8_t>(code), 7});
  const std::string out = renderer.Render(cells, CursorState{1, 1, false});
  ExpectNoBareControls(out);
  term.Feed(out);
  for (int code = 0; code < 256; ++code)
    EXPECT_EQ(term.CellAt(code / 80 + 1, code % 80 + 1).Glyph, tui::platform::Cp437ToUnicode(static_cast<std::uint8_t>(code)))
        << "code " << code;
  // A few glyphs by their look, so the table itself is checked too.
  const std::pair<int, char32_t> known[] = {{0, U' '},    {1, U'☺'},   {3, U'♥'},  {10, U'◙'},
                                            {13, U'♪'},   {27, U'←'},  {65, U'A'}, {127, U'⌂'},
                                            {128, U'Ç'},  {176, U'░'}, {179, U'│'}, {201, U'╔'},
                                            {219, U'█'},  {225, U'ß'}, {254, U'■'}, {255, U'\u00A0'}};
  // These glyphs are written out by hand, since the loop above takes its expectation from the
  // table under test.
  for (auto [code, glyph] : known)
    EXPECT_EQ(term.CellAt(code / 80 + 1, code % 80 + 1).Glyph, glyph) << "code " << code;
}

TEST(Renderer, SendsOnlyWhatChanged) {
  Renderer renderer(ColourMode::Indexed16);
  CellBuffer cells;
  const CursorState hidden{1, 1, false};
  // A new renderer knows nothing about the terminal, so even an untouched buffer goes out whole.
  EXPECT_GT(renderer.Render(cells, hidden).size(), 2000u);
  EXPECT_EQ(renderer.Render(cells, hidden), "") << "nothing changed, nothing sent";
  EXPECT_FALSE(renderer.Damaged(cells));
  cells.At(10, 40) = ScreenCell{'X', 7};
  EXPECT_TRUE(renderer.Damaged(cells));
  const std::string one = renderer.Render(cells, hidden);
  // Just a move and the character: attribute 7 is still in force from the first frame, so no
  // colour sequence is sent.
  EXPECT_EQ(one, "\x1b[10;40HX");
  cells.At(10, 41) = ScreenCell{'Y', 7};
  EXPECT_EQ(renderer.Render(cells, hidden), "Y") << "the cursor is already there";
  // Makes the renderer forget what the terminal shows, although the buffer itself has not changed.
  renderer.Invalidate();
  EXPECT_GT(renderer.Render(cells, hidden).size(), 2000u) << "after Invalidate everything is sent";
}

// A frame that changes more than two rows can tear, and goes out between the
// synchronized-update marks where the terminal takes them; a cursor step (one or
// two rows) cannot, and goes without them.
TEST(Renderer, SyncMarksGoOnlyAroundFramesOfMoreThanTwoRows) {
  using tui::platform::FrameBegin;
  using tui::platform::FrameEnd;
  struct Case {
    const char* Name;
    std::vector<int> Rows;  // the rows the frame changes
    bool Marks;             // the terminal takes them
    bool Marked;
  } cases[] = {
      {"OneRow", {6}, true, false},
      {"TwoRows", {6, 7}, true, false},
      {"TwoRowsFarApart", {2, 24}, true, false},
      {"ThreeRows", {6, 7, 23}, true, true},
      {"ThreeRowsWithoutMarks", {6, 7, 23}, false, false},
      {"NothingChanged", {}, true, false},
  };
  // Shared by all the cases, so each frame holds only the rows its own case touches once the first
  // full screen is out.
  Renderer renderer(ColourMode::Indexed256);
  CellBuffer cells;
  std::string first;
  renderer.RenderOnto(first, cells, CursorState{1, 1, false}, true);
  EXPECT_EQ(first.rfind(FrameBegin, 0), 0u) << "the first screen is every row";
  EXPECT_TRUE(first.ends_with(FrameEnd));
  std::uint8_t ch = 'a';
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // A new letter each time makes sure the cell really changes: row 6 gets 'a', 'b', 'f' and 'i'
    // in the four cases that use it.
    for (int row : c.Rows) cells.At(row, 10 + row) = ScreenCell{ch++, 0x1F};
    std::string out;
    renderer.RenderOnto(out, cells, CursorState{1, 1, false}, c.Marks);
    // This prefix is common to both marks, so a stray end mark is caught as well as a begin mark.
    EXPECT_EQ(out.find("\x1b[?2026") != std::string::npos, c.Marked) << out;
    if (c.Marked) {
      EXPECT_EQ(out.rfind(FrameBegin, 0), 0u);
      EXPECT_TRUE(out.ends_with(FrameEnd)) << "the whole frame between the marks";
    }
  }
}

TEST(Renderer, MonochromeShowsAttributesAsAMonochromeAdapterDoes) {
  struct Case {
    std::uint8_t Attr;
    bool Bold, Underline, Reverse, Blink, Blank;
  };
  // Foreground 1 underlines, bit 3 is bold, bit 7 blinks, 0x70 reverses and 0x00 hides the
  // character. Other backgrounds have no effect: 0x17 looks like 0x07.
  const Case cases[] = {
      {0x07, false, false, false, false, false}, {0x0F, true, false, false, false, false},
      {0x01, false, true, false, false, false},  {0x09, true, true, false, false, false},
      {0x70, false, false, true, false, false},  {0x87, false, false, false, true, false},
      {0xF0, false, false, true, true, false},   {0x00, false, false, false, false, true},
      {0x1F, true, false, false, false, false},  {0x17, false, false, false, false, false},
  };
  Renderer renderer(ColourMode::Monochrome);
  VtermScreen term;
  CellBuffer cells;
  for (int i = 0; i < static_cast<int>(std::size(cases)); ++i) cells.At(1, i + 1) = ScreenCell{'M', cases[i].Attr};
  std::string out = renderer.Render(cells, CursorState{1, 1, false});
  // Then in the other order, so every transition between looks is sent as a difference.
  for (int i = 0; i < static_cast<int>(std::size(cases)); ++i)
    cells.At(2, i + 1) = ScreenCell{'M', cases[std::size(cases) - 1 - i].Attr};
  out += renderer.Render(cells, CursorState{1, 1, false});
  term.Feed(out);
  for (int row = 1; row <= 2; ++row) {
    for (int i = 0; i < static_cast<int>(std::size(cases)); ++i) {
      // Row 2 holds the table backwards, so with ten cases its first cell is cases[9], attribute
      // 0x17.
      const Case& c = cases[row == 1 ? i : std::size(cases) - 1 - i];
      const VtermCell got = term.CellAt(row, i + 1);
      SCOPED_TRACE(testing::Message() << "attr " << int(c.Attr) << " row " << row);
      EXPECT_EQ(got.Bold, c.Bold);
      EXPECT_EQ(got.Underline, c.Underline);
      EXPECT_EQ(got.Reverse, c.Reverse);
      EXPECT_EQ(got.Blink, c.Blink);
      // The cell holds an 'M' even for attribute 0x00, so the renderer has to replace it with a
      // space.
      EXPECT_EQ(got.Glyph, c.Blank ? U' ' : U'M');
      EXPECT_TRUE(got.Fg.Default) << "no colour on a monochrome display";
      EXPECT_TRUE(got.Bg.Default);
    }
  }
}

}  // namespace
