#include "editor/commands.h"

#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

#include "editor/entry_list.h"
#include "editor/main_screen.h"
#include "support/main_screen_fixture.h"
#include "tui/globals.h"

namespace {

using editor::ListView;
using tui::scan::CtrlEnd;
using tui::scan::CtrlHome;
using tui::scan::CtrlPgDn;
using tui::scan::CtrlPgUp;
using tui::scan::Down;
using tui::scan::End;
using tui::scan::Home;
using tui::scan::PgDn;
using tui::scan::PgUp;
using tui::scan::Up;

class CommandsTest : public testing_support::MainScreenTest {
 protected:
  std::vector<int> Identity() const {
    std::vector<int> order(static_cast<std::size_t>(editor::Directory.Count));
    std::iota(order.begin(), order.end(), 1);
    return order;
  }
};

TEST_F(CommandsTest, SwapEntriesExchangesReferencesAndLeavesRecordsInPlace) {
  Open(5);
  const auto* third = editor::Directory.Entries[3];
  const auto* fifth = editor::Directory.Entries[5];
  const auto name = std::string(third->Name());
  editor::SwapEntries(3, 5);
  EXPECT_EQ(editor::Directory.Entries[5], third);
  EXPECT_EQ(editor::Directory.Entries[3], fifth);
  EXPECT_EQ(std::string(third->Name()), name);
  EXPECT_EQ(Order(), (std::vector<int>{1, 2, 5, 4, 3}));
}

TEST_F(CommandsTest, MoveEntryShiftsTheEntriesBetweenTowardsTheStart) {
  struct Case {
    int from, to;
    std::vector<int> order;
  } cases[] = {
      {2, 5, {1, 3, 4, 5, 2, 6}},
      {5, 2, {1, 5, 2, 3, 4, 6}},
      {4, 4, {1, 2, 3, 4, 5, 6}},
      {1, 6, {2, 3, 4, 5, 6, 1}},
  };
  for (const Case& c : cases) {
    Open(6);
    editor::MoveEntry(c.from, c.to);
    EXPECT_EQ(Order(), c.order) << c.from << " to " << c.to;
    TearDown();
  }
}

TEST_F(CommandsTest, CarryingEntryFiveDownFourTimesPutsItAtNine) {
  Open(20);
  for (int i = 0; i < 4; ++i) host.PushExtended(Down);
  host.PushChar(13);
  for (int i = 0; i < 4; ++i) host.PushChar('2');  // the keypad's Down
  host.PushChar(13);
  RunScript();
  EXPECT_EQ(Order(), MovedOrder(5, 9));
  EXPECT_EQ(ListView.CursorLine, 9);
  EXPECT_FALSE(ListView.Carrying);
  EXPECT_EQ(Cues(), "CCCCRCCCCF");
  EXPECT_EQ(host.AttrAt(14, 10), editor::BarAttr);
}

TEST_F(CommandsTest, PickingUpMarksTheCursorLineAndDroppingClearsIt) {
  Open(3);
  editor::DispatchKey("\r");
  EXPECT_TRUE(ListView.Carrying);
  EXPECT_EQ(host.AttrAt(6, 30), editor::CarryAttr);
  EXPECT_EQ(host.CharAt(6, 2), 16);
  ExpectListConsistent();
  editor::DispatchKey("\r");
  EXPECT_FALSE(ListView.Carrying);
  EXPECT_EQ(host.AttrAt(6, 30), editor::BarAttr);
  EXPECT_EQ(host.CharAt(6, 2), ' ');
  EXPECT_EQ(Cues(), "RF");
  EXPECT_EQ(Order(), Identity());
}

// One navigation key from a given page and cursor, with and without an entry carried.
struct Navigation {
  const char* name;
  int count, top, cursor;
  tui::KeyCode key;
  int top2, cursor2;
  const char* cues;
};

void PrintTo(const Navigation& n, std::ostream* os) { *os << n.name; }

class NavigationTest : public CommandsTest, public ::testing::WithParamInterface<Navigation> {};

TEST_P(NavigationTest, MovesThePageAndTheCursorAndCarriesTheEntry) {
  const Navigation& n = GetParam();
  for (bool carrying : {false, true}) {
    SCOPED_TRACE(carrying ? "carrying" : "not carrying");
    Open(n.count);
    Place(n.top, n.cursor, carrying);
    host.SpeakerLog.clear();
    editor::DispatchKey(n.key);
    ExpectListConsistent();
    EXPECT_EQ(ListView.TopLine, n.top2);
    EXPECT_EQ(ListView.CursorLine, n.cursor2);
    EXPECT_EQ(ListView.Carrying, carrying);
    EXPECT_EQ(Cues(), n.cues);
    EXPECT_EQ(Order(), carrying ? MovedOrder(n.cursor, n.cursor2) : Identity());
    TearDown();
  }
}

tui::KeyCode Ext(std::uint8_t scan) { return tui::ExtendedKey(scan); }

INSTANTIATE_TEST_SUITE_P(
    Keys, NavigationTest,
    ::testing::Values(
        Navigation{"DownInTheMiddle", 20, 1, 5, Ext(Down), 1, 6, "C"},
        Navigation{"DownOnTheLastEntry", 20, 3, 20, Ext(Down), 3, 20, ""},
        Navigation{"UpOnTheFirstEntry", 20, 1, 1, Ext(Up), 1, 1, ""},
        Navigation{"KeypadUpOnTheFirstEntry", 20, 1, 1, "8", 1, 1, ""},
        Navigation{"DownOnTheEighteenthRowScrolls", 30, 1, 18, Ext(Down), 2, 19, "C"},
        Navigation{"UpOnTheFirstRowScrolls", 30, 5, 5, Ext(Up), 4, 4, "C"},
        Navigation{"PageDownToTheLastPage", 40, 19, 30, Ext(PgDn), 23, 40, "C"},
        Navigation{"PageUpFromTheLastEntry", 40, 23, 40, Ext(PgUp), 5, 22, "C"},
        Navigation{"KeypadPageDown", 40, 19, 30, "3", 23, 40, "C"},
        Navigation{"KeypadPageUp", 40, 23, 40, "9", 5, 22, "C"},
        Navigation{"PageUpOnTheFirstPage", 40, 1, 5, Ext(PgUp), 1, 1, "C"},
        Navigation{"PageUpOnEntryOneStillClicks", 40, 1, 1, Ext(PgUp), 1, 1, "C"},
        Navigation{"PageDownInAShortList", 10, 1, 3, Ext(PgDn), 1, 10, "C"},
        Navigation{"PageUpInAShortList", 10, 1, 7, Ext(PgUp), 1, 1, "C"},
        Navigation{"ScrollDownOnTheFirstRow", 40, 1, 1, Ext(CtrlPgDn), 2, 2, "C"},
        Navigation{"ScrollDownMidPageKeepsTheEntry", 40, 1, 9, Ext(CtrlPgDn), 2, 9, "C"},
        Navigation{"ScrollDownOnTheLastPageSteps", 40, 23, 30, Ext(CtrlPgDn), 23, 31, "C"},
        Navigation{"ScrollDownOnTheLastEntry", 40, 23, 40, Ext(CtrlPgDn), 23, 40, ""},
        Navigation{"ScrollUpOnTheLastRow", 40, 10, 27, Ext(CtrlPgUp), 9, 26, "C"},
        Navigation{"ScrollUpOnTheFirstPageSteps", 40, 1, 5, Ext(CtrlPgUp), 1, 4, "C"},
        Navigation{"ScrollUpOnTheFirstEntry", 40, 1, 1, Ext(CtrlPgUp), 1, 1, ""},
        Navigation{"HomeGoesToTheTopOfThePage", 40, 10, 15, Ext(Home), 10, 10, "C"},
        Navigation{"SevenIsHome", 40, 10, 15, "7", 10, 10, "C"},
        Navigation{"EndGoesToTheBottomOfThePage", 40, 10, 15, Ext(End), 10, 27, "C"},
        Navigation{"OneIsEnd", 40, 10, 15, "1", 10, 27, "C"},
        Navigation{"EndInAShortList", 7, 1, 2, Ext(End), 1, 7, "C"},
        Navigation{"CtrlHome", 40, 10, 15, Ext(CtrlHome), 1, 1, "C"},
        Navigation{"CtrlEnd", 40, 10, 15, Ext(CtrlEnd), 23, 40, "C"},
        Navigation{"CtrlEndInAShortList", 5, 1, 2, Ext(CtrlEnd), 1, 5, "C"}),
    [](const ::testing::TestParamInfo<Navigation>& info) { return std::string(info.param.name); });

TEST_F(CommandsTest, DownOnTheEighteenthRowKeepsTheCarriedEntryOnThatRow) {
  Open(30);
  Place(1, 18, true);
  editor::DispatchKey(tui::ExtendedKey(Down));
  EXPECT_EQ(ListView.TopLine, 2);
  EXPECT_EQ(ListView.CursorLine, 19);
  EXPECT_EQ(host.AttrAt(23, 10), editor::CarryAttr);
  EXPECT_EQ(ListRowText(23).substr(1, 3), " 19");
  EXPECT_EQ(OriginalAt(19), 18);
  EXPECT_EQ(ListRowText(6).substr(1, 3), "  2");
}

TEST_F(CommandsTest, CtrlEndCarriesEntryOneOfNineHundredNinetyNineToTheEnd) {
  Open(999);
  editor::DispatchKey("\r");
  editor::DispatchKey(tui::ExtendedKey(CtrlEnd));
  ExpectListConsistent();
  EXPECT_EQ(OriginalAt(999), 1);
  EXPECT_EQ(OriginalAt(1), 2);
  EXPECT_EQ(OriginalAt(998), 999);
  EXPECT_EQ(ListView.TopLine, 982);
  EXPECT_EQ(ListRowText(6).substr(1, 3), "982");
  EXPECT_EQ(ListRowText(23).substr(1, 3), "999");
  EXPECT_EQ(host.AttrAt(23, 10), editor::CarryAttr);
}

TEST_F(CommandsTest, SortWhileCarryingDropsTheEntryWithoutACue) {
  Open(30);
  Place(5, 12, true);
  host.SpeakerLog.clear();
  editor::DispatchKey(tui::ExtendedKey(tui::scan::F5));
  ExpectListConsistent();
  EXPECT_FALSE(ListView.Carrying);
  EXPECT_EQ(ListView.TopLine, 1);
  EXPECT_EQ(ListView.CursorLine, 1);
  EXPECT_EQ(Cues(), "");
  for (int n = 1; n < 30; ++n)
    EXPECT_LT(editor::Directory.Entries[n]->Name(), editor::Directory.Entries[n + 1]->Name());
  EXPECT_EQ(host.AttrAt(6, 10), editor::BarAttr);
}

TEST_F(CommandsTest, F2TwiceSwitchesTheSoundButtonBackSilently) {
  Open(5);
  host.PushExtended(tui::scan::F2);
  RunPass();
  EXPECT_FALSE(tui::SoundOn);
  EXPECT_EQ(host.RowText(17).substr(67, 11), " Sound On  ");
  host.PushExtended(tui::scan::F2);
  RunPass();
  EXPECT_TRUE(tui::SoundOn);
  EXPECT_EQ(host.RowText(17).substr(67, 11), " Sound Off ");
  EXPECT_TRUE(host.SpeakerLog.empty());
  ExpectListConsistent();
}

TEST_F(CommandsTest, WithSoundOffNoCommandClicks) {
  Open(30);
  tui::SoundOn = false;
  for (const char* key : {"\r", "2", "3", "9", "\r"}) editor::DispatchKey(key);
  EXPECT_TRUE(host.SpeakerLog.empty());
  ExpectListConsistent();
}

TEST_F(CommandsTest, KeysWithoutACommandChangeNothing) {
  Open(30);
  Place(3, 7);
  host.SpeakerLog.clear();
  const std::string before = host.RowText(12);
  for (const tui::KeyCode& key :
       {tui::KeyCode{}, tui::KeyCode(1, '\0'), tui::KeyCode(" "), tui::KeyCode("a"),
        tui::KeyCode("22"), tui::ExtendedKey(27), tui::ExtendedKey(tui::scan::F3),
        tui::ExtendedKey(tui::scan::Left), tui::KeyCode("\t")}) {
    editor::DispatchKey(key);
  }
  EXPECT_EQ(ListView.TopLine, 3);
  EXPECT_EQ(ListView.CursorLine, 7);
  EXPECT_FALSE(ListView.Carrying);
  EXPECT_TRUE(host.SpeakerLog.empty());
  EXPECT_EQ(host.RowText(12), before);
  EXPECT_EQ(Order(), Identity());
}

TEST_F(CommandsTest, GoToLineBringsTheEntryOntoThePageWithoutDrawing) {
  struct Case {
    int top, n, top2;
  } cases[] = {{10, 12, 10}, {10, 4, 4}, {10, 28, 28}, {10, 95, 83}, {10, 27, 10}};
  for (const Case& c : cases) {
    Open(100);
    Place(c.top, c.top);
    const std::string before = host.RowText(6);
    editor::GoToLine(c.n);
    EXPECT_EQ(ListView.CursorLine, c.n);
    EXPECT_EQ(ListView.TopLine, c.top2) << c.n;
    EXPECT_EQ(host.RowText(6), before);
    TearDown();
  }
}

}  // namespace
