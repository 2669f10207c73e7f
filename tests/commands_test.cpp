/*
 * Sends keys to the entry list and checks the order of the entries, the page, the cursor, the
 * carried entry, the sound cues and the drawn rows. A test opens a directory of numbered entries,
 * may place the page and the cursor, and then either calls DispatchKey directly or queues keys on
 * the host for the program's loop. Order() gives the original numbers in their present positions,
 * so a move or a sort shows as a permutation. The directory, ListView and SoundOn are globals,
 * which is why tests that open several directories in a loop tear down after each round. The last
 * test plays random keys against a simple model that has its own undo and redo stacks.
 */
#include "editor/commands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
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

class CommandsTest : public testing_support::MainScreenTest {};

TEST_F(CommandsTest, SwapEntriesExchangesReferencesAndLeavesRecordsInPlace) {
  Open(5);
  // Entries counts from 1, so index 3 is the third entry. The pointers are taken before the swap
  // to show that they trade places while the records stay where they are.
  const auto* third = editor::Directory.Entries[3];
  const auto* fifth = editor::Directory.Entries[5];
  // A copy of the text, so that the later comparison does not depend on the record it came from.
  const auto name = std::string(third->Name());
  editor::SwapEntries(3, 5);
  EXPECT_EQ(editor::Directory.Entries[5], third);
  EXPECT_EQ(editor::Directory.Entries[3], fifth);
  EXPECT_EQ(std::string(third->Name()), name);
  EXPECT_EQ(Order(), (std::vector<int>{1, 2, 5, 4, 3}));
}

// Moving 2 to 5 takes entry 2 out, lets 3, 4 and 5 step up one place and puts 2 in the fifth.
// Moving 5 to 2 shifts the entries between the other way. Equal positions change nothing.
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
    // Closes this round before the next Open. GoogleTest calls TearDown once more after the last
    // round, so it must bear being run twice in a row.
    TearDown();
  }
}

// Four Downs bring the cursor from 1 to 5, Enter picks the entry up, four more steps carry it to 9
// and Enter drops it. The cues read in that order: C for each step, R for the pick-up, F for the
// drop.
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
  // The list's first line is on screen row 6, so entry 9 on a page that starts at 1 is on row 6 +
  // 8 = 14.
  EXPECT_EQ(host.AttrAt(14, 10), editor::BarAttr);
}

// Picking up changes both the colour of the line and the character in column 2, and dropping must
// put both back. The entry has not moved between the two keys, so the order stays as it was.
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
  // Also serves as the test's name through the generator below, so it must be unique and made of
  // letters and digits.
  const char* name;
  int count, top, cursor;
  tui::KeyCode key;
  // The page and the cursor after the key. When an entry is carried, cursor2 is also the place
  // where it must end up.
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
    // Placing a carried entry may itself leave cues in the log, and only those of the key under
    // test are to be counted.
    host.SpeakerLog.clear();
    editor::DispatchKey(n.key);
    ExpectListConsistent();
    EXPECT_EQ(ListView.TopLine, n.top2);
    EXPECT_EQ(ListView.CursorLine, n.cursor2);
    EXPECT_EQ(ListView.Carrying, carrying);
    EXPECT_EQ(Cues(), n.cues);
    // A carried entry follows the cursor from its old line to its new one. With nothing carried,
    // the same key must leave the order alone.
    EXPECT_EQ(Order(), carrying ? MovedOrder(n.cursor, n.cursor2) : Identity());
    TearDown();
  }
}

tui::KeyCode Ext(std::uint8_t scan) { return tui::ExtendedKey(scan); }

// A page holds 18 lines, so with 40 entries the last page starts at 40 - 17 = 23. PgDn and PgUp
// shift the page and the cursor by 18 and stop at the ends: from page 19 and cursor 30, PgDn would
// give 37 and 48 and stops at 23 and 40. The scrolling keys move the page by one and keep the
// cursor's entry unless it would leave the page. Once the page can go no further, they step the
// cursor instead.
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

// Rows 6 to 23 hold the page, and 23 is the eighteenth. The number printed on a row is the
// position, not the entry's origin: the carried entry shows as 19 there although it was 18 before
// the key.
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

// Entry 1 travels past 998 others, each of which moves up one place, so 999 ends at 998. The last
// page starts at 999 - 17 = 982.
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

// The sort ends the carry on its own, without the cue that a drop by Enter gives. The page and the
// cursor go back to the first line wherever they were.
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
  // Compares neighbours, so n stops at 29. The strict comparison relies on the fixture giving
  // every entry a different name.
  for (int n = 1; n < 30; ++n)
    EXPECT_LT(editor::Directory.Entries[n]->Name(), editor::Directory.Entries[n + 1]->Name());
  EXPECT_EQ(host.AttrAt(6, 10), editor::BarAttr);
}

// The button names what the next press will do, so it reads "Sound On" once the sound is off.
// Neither press gives a cue, not even the one that turns the sound back on.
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

// The keys pick an entry up, carry it one line down, a page down and a page up, and drop it. With
// sound on, each of these kinds of key gives a cue in the tests above.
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
  // With the page starting at 3, row 12 shows entry 9, a line away from the cursor.
  const std::string before = host.RowText(12);
  // Near misses of real commands: an empty key, a single zero byte, two digits together, a line
  // feed in place of the carriage return, and 27 as an extended code. The count-and-character form
  // is needed for the zero byte, as a string literal would end there and give an empty key.
  for (const tui::KeyCode& key :
       {tui::KeyCode{}, tui::KeyCode(1, '\0'), tui::KeyCode(" "), tui::KeyCode("a"),
        tui::KeyCode("22"), tui::ExtendedKey(27), tui::ExtendedKey(tui::scan::F4),
        tui::ExtendedKey(tui::scan::Left), tui::KeyCode("\t"), tui::KeyCode("\n")}) {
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
    // GoToLine changes only the state, so the row on the screen is still the old one until
    // something draws it.
    EXPECT_EQ(host.RowText(6), before);
    TearDown();
  }
}

}  // namespace

namespace {

// The order a user expects, step by step: a carried entry goes wherever the cursor
// goes, a sort gives its order of the keys, and undo and redo walk back and forth
// over whole orders remembered before and after each change.
class ReferenceModel {
 public:
  // At the start each position holds its own number, the same numbering that the fixture's Order()
  // returns.
  explicit ReferenceModel(int count) : count_(count) {
    for (int k = 1; k <= count; ++k) order.push_back(k);
  }

  // The cursor moved to Cursor, the carried entry with it.
  void Moved(int cursor) {
    if (carrying) {
      // The member cursor is still the old line here and the parameter is the new one, so the
      // member may only be overwritten afterwards. Going from 2 to 5 in a list of six gives 1 3 4
      // 5 2 6. The insert position needs no correction for the erased entry, because it is the
      // final position.
      const int entry = order[static_cast<std::size_t>(this->cursor - 1)];
      order.erase(order.begin() + (this->cursor - 1));
      order.insert(order.begin() + (cursor - 1), entry);
    }
    this->cursor = cursor;
  }
  void PickUpOrDrop() {
    if (carrying) {
      Drop();
    } else {
      carrying = true;
      // Keeps the order and the cursor as they were before the carry. Drop compares against it,
      // and Undo returns to it.
      pickUp_ = {order, cursor};
    }
  }
  // The fixture's entry K is "BBS <count + 1 - K>", called K times, all on the same
  // date: by name K descending; by date (names then descending) K ascending; by
  // times K descending.
  void Sorted(std::uint8_t scan) {
    // Dropping first makes a carry that moved its entry a step of its own. One undo then takes
    // back the sort and a second one the carry.
    if (carrying) Drop();
    std::vector<int> sorted = order;
    std::sort(sorted.begin(), sorted.end());
    // Starting from ascending numbers, only the order for F6 is already right. The other two sorts
    // are the exact reverse.
    if (scan != tui::scan::F6) std::reverse(sorted.begin(), sorted.end());
    Change({order, cursor}, {sorted, 1});
  }
  void Undo() {
    if (carrying) {
      // The carry is taken back whole; a carry that moved its entry was a change.
      if (order != pickUp_.Order) undone_.clear();
      Restore(pickUp_);
      return;
    }
    if (done_.empty()) return;
    // The step moves to the other stack before it is used, since pop_back destroys the original.
    // Restore then reads the copy.
    undone_.push_back(done_.back());
    done_.pop_back();
    Restore(undone_.back().Before);
  }
  void Redo() {
    // While an entry is carried, redo does nothing and the carry goes on, unlike undo, which ends
    // it.
    if (carrying || undone_.empty()) return;
    done_.push_back(undone_.back());
    undone_.pop_back();
    Restore(done_.back().After);
  }
  // Where GoToLine puts the top of the page for the cursor it places.
  int TopFor(int top) const {
    // Takes the page top from before the key. With 45 entries the last page starts at 28, so from
    // top 1 a cursor at 30 gives 28 and one at 25 gives 25. The lower bound of 1 is for lists
    // shorter than a page.
    if (cursor < top) return cursor;
    if (cursor > top + 17) return std::min(cursor, std::max(count_ - 17, 1));
    return top;
  }

  std::vector<int> order;
  int cursor = 1;
  bool carrying = false;

 private:
  struct State {
    std::vector<int> Order;
    int Cursor = 1;
  };
  struct Change_ {
    State Before, After;
  };
  void Drop() {
    carrying = false;
    // However many keys the carry took, it becomes one step, from the state at the pick-up to the
    // present one.
    if (order != pickUp_.Order) Change(pickUp_, {order, cursor});
  }
  void Change(const State& before, const State& after) {
    order = after.Order;
    cursor = after.Cursor;
    if (before.Order == after.Order) return;
    done_.push_back({before, after});
    // A new change starts a new branch, and the undone steps no longer fit the order they would be
    // applied to.
    undone_.clear();
  }
  // Callers pass a reference into the top of a stack, so this must not touch done_ or undone_.
  void Restore(const State& state) {
    order = state.Order;
    cursor = state.Cursor;
    carrying = false;
  }

  int count_;
  State pickUp_;
  std::vector<Change_> done_, undone_;
};

// Several hundred keys at random, undo and redo among them: after every key the
// program's order, cursor and carrying agree with the model, and its screen with
// its state.
TEST_F(CommandsTest, RandomKeysWithUndoAndRedoAgreeWithTheReferenceModel) {
  // More than two pages of 18, so paging, scrolling and both ends of the list all come into play.
  constexpr int Count = 45;
  Open(Count);
  tui::SoundOn = false;
  ReferenceModel model(Count);
  const tui::KeyCode moves[] = {Ext(Down), Ext(Up), Ext(PgDn), Ext(PgUp), Ext(CtrlPgDn), Ext(CtrlPgUp),
                                Ext(Home), Ext(End), Ext(CtrlHome), Ext(CtrlEnd), "2", "8"};
  const std::uint8_t sorts[] = {tui::scan::F5, tui::scan::F6, tui::scan::F7};
  // The seed is fixed and the standard defines this generator's sequence, so a failing key number
  // comes up again on the next run.
  std::mt19937 random(2024);
  int undos = 0, redos = 0;
  for (int i = 0; i < 600; ++i) {
    // Of every 20 picks, on average 9 are moves, 3 Enter, 1 a sort, 4 undo and 3 redo. Over 600
    // keys that is about 120 undos and 90 redos.
    const unsigned pick = random() % 20;
    // Read before the key is sent, because TopFor needs the page from which the undo or redo
    // started.
    const int top = ListView.TopLine;
    if (pick < 9) {
      editor::DispatchKey(moves[random() % std::size(moves)]);
      // The model takes the new cursor from the program, so what is tested here is that the
      // carried entry followed it. Where each key should lead is the business of the navigation
      // table.
      model.Moved(ListView.CursorLine);
    } else if (pick < 12) {
      editor::DispatchKey("\r");
      model.PickUpOrDrop();
    } else if (pick < 13) {
      const std::uint8_t scan = sorts[random() % std::size(sorts)];
      editor::DispatchKey(Ext(scan));
      model.Sorted(scan);
    } else if (pick < 17) {
      editor::DispatchKey(random() % 2 ? tui::KeyCode(1, '\b') : Ext(tui::scan::AltBackspace));
      model.Undo();
      EXPECT_EQ(ListView.TopLine, model.TopFor(top)) << "key " << i;
      ++undos;
    } else {
      editor::DispatchKey(tui::KeyCode(1, '\x19'));
      model.Redo();
      EXPECT_EQ(ListView.TopLine, model.TopFor(top)) << "key " << i;
      ++redos;
    }
    // These stop at the first difference. Once the two have parted, every later key would fail as
    // well and hide the one that caused it.
    ASSERT_EQ(Order(), model.order) << "key " << i;
    ASSERT_EQ(ListView.CursorLine, model.cursor) << "key " << i;
    ASSERT_EQ(ListView.Carrying, model.carrying) << "key " << i;
    ExpectListConsistent();
  }
  // Guards the test itself: if the shares above are changed, undo and redo must still come up
  // often enough to mean something.
  EXPECT_GT(undos, 100);
  EXPECT_GT(redos, 50);
}

}  // namespace
