#include "editor/find.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "editor/commands.h"
#include "editor/entry_list.h"
#include "editor/main_screen.h"
#include "support/cell_text.h"
#include "support/directory_fixture.h"
#include "support/main_screen_fixture.h"
#include "tui/globals.h"

namespace {

using editor::ListView;
using tui::platform::CellBuffer;

constexpr std::uint8_t CtrlF = 6, Backspace = 8;

class FindTest : public testing_support::MainScreenTest {
 protected:
  // Forty entries as the fixture makes them ("BBS 040" down to "BBS 001", numbers
  // 555-0001 up), with the names of some places replaced.
  void OpenWithNames(const std::vector<std::pair<int, std::string>>& names, int count = 40) {
    Open(count);
    for (const auto& [place, name] : names) {
      testing_support::EntryFields fields{name, "555-" + std::to_string(7000 + place), "010295", 1};
      // The record at that place, in the table's block, takes the new bytes.
      editor::DialEntry& record = editor::Directory.Records[static_cast<std::size_t>(place - 1)];
      record = testing_support::MakeEntry(fields);
      loaded_[static_cast<std::size_t>(place)] = &record;
    }
    editor::DrawPage(1);
    editor::DrawEntryLine(editor::BarAttr, 1);
    // The screen as it stands at each key read: the last one is the one that
    // answered the last box.
    host.OnKeyRead = [this] { atKey = host.Screen(); };
  }
  // Ctrl+F, the text typed key by key (Backspace included), and Enter.
  void Find(const std::string& typed, bool enter = true) {
    host.PushChar(CtrlF);
    for (char c : typed) host.PushChar(static_cast<std::uint8_t>(c));
    host.PushChar(enter ? '\r' : 27);
  }
  std::string Shown(int row, int col, int count) const { return testing_support::CellText(*atKey, row, col, count); }

  std::optional<CellBuffer> atKey;
};

struct Search {
  const char* name;
  int cursor;
  std::string typed;
  int found;
};

void PrintTo(const Search& s, std::ostream* os) { *os << s.name; }

class FindSearchTest : public FindTest, public ::testing::WithParamInterface<Search> {};

TEST_P(FindSearchTest, PutsTheCursorOnTheNextEntryThatHoldsTheText) {
  const Search& s = GetParam();
  OpenWithNames({{7, "Rainbow Bridge BBS"},
                 {9, "The Bridge"},
                 {30, std::string("\x01" "Caf\x82\x07 Noir", 11)},
                 {33, std::string("AB\0CD", 5)},
                 {35, "Exactly twenty-five chars"}});
  Place(1, s.cursor);
  Find(s.typed);
  RunScript();
  EXPECT_EQ(ListView.CursorLine, s.found);
  EXPECT_EQ(ListView.TopLine, s.found > 18 ? std::min(s.found, 23) : 1) << "brought onto the page as GoToLine does";
  EXPECT_EQ(Order(), MovedOrder(1, 1));
  EXPECT_NE(tui::LastKey, 27) << "the main loop goes on";
}

INSTANTIATE_TEST_SUITE_P(
    Texts, FindSearchTest,
    ::testing::Values(
        Search{"InTheNameInEitherCase", 1, "rAINBOW", 7},
        Search{"AnywhereInTheName", 1, "bridge", 7},
        Search{"FromTheEntryAfterTheCursor", 7, "BRIDGE", 9},
        Search{"RoundPastTheEnd", 12, "bridge", 7},
        Search{"TheCursorsOwnEntryLast", 7, "rainbow", 7},
        Search{"InTheNumber", 1, "-0012", 12},
        Search{"BackspaceDeletes", 1, std::string("brx") + char(Backspace) + "idge", 7},
        // Control keys are not typed in: Tab and Ctrl+A leave "bridge".
        Search{"ControlKeysAreNotTyped", 1, "bri\t\x01" "dge", 7},
        // A name shown with glyphs is matched by its bytes: 82h is the é the
        // keyboard gives; only a to z change case.
        Search{"GlyphsByTheirBytes", 1, "caf\x82", 30},
        // Control bytes in a name stand between its other bytes; Ctrl+G is not typed.
        Search{"ControlBytesInTheName", 1, "\x07 noir", 30},
        Search{"NulReadsAsABlank", 1, "b c", 33},
        // 25 characters fill the field; what is typed after them is dropped.
        Search{"TwentyFiveCharacters", 1, "exactly twenty-five charsXYZ", 35}),
    [](const ::testing::TestParamInfo<Search>& info) { return std::string(info.param.name); });

TEST_F(FindTest, TheBoxAsksFindInTheMessageBoxStyleCentredOverTheList) {
  OpenWithNames({});
  tui::SoundOn = false;
  const CellBuffer before = host.Screen();
  Find("ab", false);
  RunPass();
  ASSERT_TRUE(atKey);
  // Frame rows 13 to 15 and columns 16 to 50, double lines in bright white on brown.
  EXPECT_EQ(Shown(13, 16, 35), "\xC9" + std::string(33, '\xCD') + "\xBB");
  EXPECT_EQ(Shown(14, 16, 35), "\xBA Find: ab" + std::string(24, ' ') + "\xBA");
  EXPECT_EQ(Shown(15, 16, 35), "\xC8" + std::string(33, '\xCD') + "\xBC");
  EXPECT_EQ(atKey->At(13, 16).Attr, 0x6F);
  EXPECT_EQ(atKey->At(14, 18).Attr, 0x6E) << "the prompt in the text colour";
  for (int col = 24; col <= 48; ++col) EXPECT_EQ(atKey->At(14, col).Attr, 0x0F) << "the field, col " << col;
  EXPECT_EQ(atKey->At(14, 49).Attr, 0x6F);
  EXPECT_EQ(atKey->At(16, 52).Attr, 8) << "the shadow";
  EXPECT_EQ(atKey->At(16, 52).Ch, before.At(16, 52).Ch);
  // Esc: the screen as it was, the cursor hidden again, the list untouched, and the
  // main loop goes on.
  EXPECT_EQ(host.Screen().Cells(), before.Cells());
  EXPECT_EQ(host.CursorStart, 20) << "hidden";
  EXPECT_EQ(tui::LastKey, 0);
  EXPECT_EQ(ListView.CursorLine, 1);
  EXPECT_TRUE(editor::LastFindText.empty());
  EXPECT_TRUE(host.SpeakerLog.empty());
}

TEST_F(FindTest, TheTextCursorShowsWhereTheNextCharacterGoes) {
  OpenWithNames({});
  tui::HideCursor();
  std::vector<std::pair<int, int>> places;  // cursor column, start line at each key
  host.OnKeyRead = [&] { places.emplace_back(host.CursorCol, host.CursorStart); };
  Find(std::string(26, 'x'), false);
  RunPass();
  ASSERT_EQ(places.size(), 28u);
  EXPECT_EQ(places[0].second, 20) << "hidden while Ctrl+F is read, before the box";
  EXPECT_EQ(places[1], std::pair(24, 6)) << "the field's first cell, the cursor shown";
  EXPECT_EQ(places[26], std::pair(49, 6)) << "after 25 characters, the cell after the field";
  EXPECT_EQ(places[27], std::pair(49, 6)) << "the 26th changed nothing";
  EXPECT_EQ(host.CursorRow, 14);
}

TEST_F(FindTest, NoMatchSaysSoAndChangesNothing) {
  OpenWithNames({{5, "Semi;colon"}, {30, "Caf\x82"}});
  Place(1, 3);
  const std::string row8 = host.RowText(8);
  // The upper case of the \x82 glyph (\x90) is not its letter here: only a to z fold.
  for (const std::string text : {"zzz", "colon;x", "CAF\x90"}) {
    SCOPED_TRACE(text);
    Find(text);
    host.PushChar(27);  // Esc closes the message as OK does
    RunScript();
    const std::string line = "No entry holds " + text + ".";
    const int length = static_cast<int>(line.size());
    EXPECT_EQ(Shown(9, (81 - length) / 2, length), line)
        << "one line, a ';' in it shown as it is";
    EXPECT_EQ(Shown(11, 38, 4), " OK ");
    EXPECT_EQ(ListView.CursorLine, 3);
    EXPECT_EQ(host.RowText(8), row8);
    EXPECT_EQ(tui::LastKey, 0) << "the Esc that closed the message does not end the program";
    EXPECT_EQ(editor::LastFindText, text);
  }
}

TEST_F(FindTest, F3SearchesAgainOrAsksWhenThereIsNoTextYet) {
  OpenWithNames({{7, "Rainbow Bridge BBS"}, {9, "The Bridge"}});
  // No text yet: F3 opens the box.
  host.PushExtended(tui::scan::F3);
  for (char c : std::string("bridge\r")) host.PushChar(static_cast<std::uint8_t>(c));
  RunScript();
  EXPECT_EQ(ListView.CursorLine, 7);
  EXPECT_EQ(editor::LastFindText, "bridge");
  // Then each F3 goes on from the next entry, round past the end.
  for (int expected : {9, 7, 9}) {
    host.PushExtended(tui::scan::F3);
    RunPass();
    EXPECT_TRUE(host.ScriptEmpty());
    EXPECT_EQ(ListView.CursorLine, expected);
    ExpectListConsistent();
  }
  // Esc in a new box keeps the last text.
  Find("other", false);
  RunScript();
  EXPECT_EQ(editor::LastFindText, "bridge");
  // An empty text looks for nothing and keeps it too.
  Find("");
  RunScript();
  EXPECT_EQ(ListView.CursorLine, 9);
  EXPECT_EQ(editor::LastFindText, "bridge");
}

TEST_F(FindTest, AMatchWhileCarryingCarriesTheEntryThere) {
  struct Case {
    int cursor, match, found;  // found: where the carried entry lands
  } cases[] = {{2, 30, 30}, {30, 7, 7}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cursor);
    OpenWithNames({{c.match, "Needle"}});
    Place(c.cursor > 18 ? c.cursor - 17 : 1, c.cursor);
    host.PushChar('\r');
    Find("needle");
    RunScript();
    EXPECT_TRUE(ListView.Carrying);
    EXPECT_EQ(ListView.CursorLine, c.found);
    EXPECT_EQ(Order(), MovedOrder(c.cursor, c.found)) << "as Ctrl+End carries it to the end";
    // Dropped, it is one step, undone whole.
    host.PushChar('\r');
    host.PushChar(Backspace);
    RunScript();
    EXPECT_EQ(Order(), MovedOrder(1, 1));
    EXPECT_EQ(ListView.CursorLine, c.cursor);
    TearDown();
  }
}

TEST_F(FindTest, FindingInNineHundredNinetyNineEntriesGoesRoundOnce) {
  OpenWithNames({{1, "First of all"}}, 999);
  Place(982, 999);
  Find("first");
  RunScript();
  EXPECT_EQ(ListView.CursorLine, 1);
  EXPECT_EQ(ListView.TopLine, 1);
  EXPECT_EQ(editor::FindEntry("BBS 500", 1), 500);
  EXPECT_EQ(editor::FindEntry("nowhere", 500), 0);
}

}  // namespace
