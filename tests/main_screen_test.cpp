#include "editor/main_screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "editor/commands.h"
#include "editor/entry_list.h"
#include "support/main_screen_fixture.h"
#include "tui/globals.h"
#include "tui/mouse.h"

namespace {

using editor::ListView;
using editor::MainBar;
using tui::platform::LeftButton;
using tui::platform::MiddleButton;
using tui::platform::RightButton;

constexpr std::uint16_t AllButtons[] = {LeftButton, RightButton, MiddleButton};
constexpr std::uint8_t Selected = 0x70, Normal = 0x2F;

class MainScreenTest : public testing_support::MainScreenTest {
 protected:
  // A press on a cell, held for some polls, and the release there.
  void Click(int row, int col, std::uint16_t button = LeftButton, int held = 1) {
    host.PushMouse(row, col, button, held);
    host.PushMouse(row, col, 0);
  }
  // The selection is shown by the button's colours.
  std::uint8_t ButtonAttr(int row) const { return host.AttrAt(row, 68); }
  bool IsSortedByName() const {
    for (int n = 1; n < editor::Directory.Count; ++n)
      if (editor::Directory.Entries[n]->Name() > editor::Directory.Entries[n + 1]->Name()) return false;
    return true;
  }
};

TEST_F(MainScreenTest, BuildMainBarDrawsSixButtonsWithTheFirstSelected) {
  Open(3);
  const struct {
    int row;
    const char* text;
  } buttons[] = {{5, "  Up/Down  "}, {9, "    Name   "},  {11, "  Last On  "},
                 {13, "   Times   "}, {17, " Sound Off "}, {21, "    Exit   "}};
  for (const auto& b : buttons) {
    EXPECT_EQ(host.RowText(b.row).substr(67, 11), b.text);
    EXPECT_EQ(ButtonAttr(b.row), b.row == 5 ? Selected : Normal) << b.row;
  }
  EXPECT_EQ(host.AttrAt(5, 70), 0x7C) << "the hot letter U in light red";
}

TEST_F(MainScreenTest, KeyForButtonGivesTheKeyEachButtonStandsFor) {
  Open(3);
  MainBar->Key = "z";
  EXPECT_EQ(editor::KeyForButton(1), "\r");
  EXPECT_EQ(editor::KeyForButton(2), tui::ExtendedKey(tui::scan::F5));
  EXPECT_EQ(editor::KeyForButton(3), tui::ExtendedKey(tui::scan::F6));
  EXPECT_EQ(editor::KeyForButton(4), tui::ExtendedKey(tui::scan::F7));
  EXPECT_EQ(editor::KeyForButton(5), tui::ExtendedKey(tui::scan::F2));
  EXPECT_EQ(editor::KeyForButton(6), "\x1b");
  EXPECT_EQ(editor::KeyForButton(0), "z");
  EXPECT_EQ(editor::KeyForButton(7), "z");
}

TEST_F(MainScreenTest, AClickOnAListLinePicksUpAndDropsAtOnce) {
  for (std::uint16_t button : AllButtons) {
    SCOPED_TRACE(button);
    Open(20);
    Click(10, 20, button);
    RunScript();
    EXPECT_EQ(ListView.CursorLine, 5);
    EXPECT_FALSE(ListView.Carrying);
    EXPECT_EQ(Cues(), "RF");
    EXPECT_EQ(Order(), Identity());
    EXPECT_EQ(host.AttrAt(10, 30), editor::BarAttr);
    EXPECT_EQ(MainBar->Key, std::string(1, '\0'));
    TearDown();
  }
}

TEST_F(MainScreenTest, DraggingEntryThreeToTheRowOfEntryTenFollowsTheRowOnly) {
  for (std::uint16_t button : AllButtons) {
    SCOPED_TRACE(button);
    Open(20);
    host.PushMouse(8, 20, button);
    host.PushMouse(15, 75, button, 6);  // off the list's columns, on entry 10's row
    host.PushMouse(15, 75, 0);
    RunScript();
    EXPECT_EQ(Order(), MovedOrder(3, 10));
    EXPECT_EQ(ListView.CursorLine, 10);
    EXPECT_EQ(Cues(), "RCF") << "one step for the row crossed, none while it stays";
    EXPECT_EQ(host.AttrAt(15, 30), editor::BarAttr);
    TearDown();
  }
}

TEST_F(MainScreenTest, APressOnAnEntryCarriedFromTheKeyboardDropsItSilently) {
  Open(20);
  Place(1, 2, true);
  host.SpeakerLog.clear();
  Click(12, 20);
  RunScript();
  EXPECT_EQ(Order(), Identity());
  EXPECT_EQ(ListView.CursorLine, 7);
  EXPECT_FALSE(ListView.Carrying);
  EXPECT_EQ(Cues(), "RF");
  EXPECT_EQ(host.CharAt(7, 2), ' ');
}

TEST_F(MainScreenTest, HoldingBeyondTheListCarriesTheEntryToTheEnd) {
  struct Case {
    int top, cursor, pressRow, holdRow, entry, target, top2;
  } cases[] = {
      {1, 1, 20, 24, 15, 30, 13},  // below the list: down to the last entry
      {13, 30, 15, 2, 22, 1, 1},   // above it: up to the first
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.holdRow);
    Open(30);
    Place(c.top, c.cursor);
    host.SpeakerLog.clear();
    host.PushMouse(c.pressRow, 20, RightButton);
    host.PushMouse(c.holdRow, 20, RightButton, 80);
    host.PushMouse(c.holdRow, 20, 0);
    RunScript();
    EXPECT_EQ(Order(), MovedOrder(c.entry, c.target));
    EXPECT_EQ(ListView.CursorLine, c.target);
    EXPECT_EQ(ListView.TopLine, c.top2);
    const int steps = c.entry > c.target ? c.entry - c.target : c.target - c.entry;
    EXPECT_EQ(Cues(), "R" + std::string(static_cast<std::size_t>(steps), 'C') + "F");
    TearDown();
  }
}

TEST_F(MainScreenTest, APressOnAButtonCountsWhereItIsReleased) {
  Open(20);
  host.PushMouse(9, 70, LeftButton);
  host.PushMouse(10, 20, LeftButton, 4);
  host.PushMouse(10, 20, 0);
  RunPass();
  EXPECT_EQ(MainBar->Result, 0);
  EXPECT_EQ(Order(), Identity()) << "no sort";
  EXPECT_EQ(ListView.CursorLine, 5) << "a click on the line it was released over";
  EXPECT_EQ(Cues(), "RF");
  EXPECT_EQ(ButtonAttr(9), Selected) << "the pressed button is now the current one";
  EXPECT_EQ(host.CharAt(9, 78), ' ') << "and is drawn released";
  EXPECT_EQ(ButtonAttr(5), Normal);
  ExpectListConsistent();

  Click(9, 70, MiddleButton, 3);
  RunPass();
  EXPECT_EQ(MainBar->Result, editor::NameButton);
  EXPECT_TRUE(IsSortedByName());
  ExpectListConsistent();
}

TEST_F(MainScreenTest, AClickOnTheTrackPagesOnceHoweverLongItIsHeld) {
  Open(100);
  Click(15, 66, LeftButton, 30);  // below the thumb on row 7
  RunScript();
  EXPECT_EQ(ListView.TopLine, 19);
  EXPECT_EQ(ListView.CursorLine, 19);
  EXPECT_EQ(Cues(), "C");
  host.SpeakerLog.clear();
  Click(7, 66, RightButton, 30);  // above the thumb, now on row 8
  RunScript();
  EXPECT_EQ(ListView.TopLine, 1);
  EXPECT_EQ(ListView.CursorLine, 1);
  EXPECT_EQ(Cues(), "C");
}

TEST_F(MainScreenTest, HoldingAnArrowScrollsToTheEndAndThenSteps) {
  struct Case {
    int top, cursor, row, top2, cursor2;
  } cases[] = {{1, 1, 23, 13, 30}, {13, 30, 6, 1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    Open(30);
    Place(c.top, c.cursor);
    // 29 lines take 300 ms and 28 repeats of 33 ms: two seconds is ample.
    host.PushMouseFor(c.row, 66, MiddleButton, 2000);
    host.PushMouse(c.row, 66, 0);
    RunScript();
    EXPECT_EQ(ListView.TopLine, c.top2);
    EXPECT_EQ(ListView.CursorLine, c.cursor2);
    EXPECT_EQ(Order(), Identity());
    TearDown();
  }
}

// The times of the click cues from the first, in virtual milliseconds.
std::vector<std::uint64_t> ClickTimes(const std::vector<tui::platform::SpeakerEvent>& log) {
  std::vector<std::uint64_t> times;
  for (const auto& e : log)
    if (e.Hertz == 100) times.push_back(e.TimeMs - (times.empty() ? e.TimeMs : log.front().TimeMs));
  return times;
}

TEST_F(MainScreenTest, AQuickClickOnAnArrowScrollsOneLine) {
  struct Case {
    int row, top, top2, cursor2;
  } cases[] = {{23, 1, 2, 2}, {6, 40, 39, 40}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    Open(100);
    Place(c.top, c.top);
    host.SpeakerLog.clear();
    Click(c.row, 66);  // released at the very next look
    RunScript();
    EXPECT_EQ(ListView.TopLine, c.top2);
    EXPECT_EQ(ListView.CursorLine, c.cursor2) << "the cursor keeps to the page";
    EXPECT_EQ(Cues(), "C");
    TearDown();
  }
}

TEST_F(MainScreenTest, OnlyAPressOnAnArrowScrollsAReleaseOverItDoesNot) {
  struct Case {
    const char* how;
    int pressRow, pressCol, releaseRow, releaseCol;
    int top2, cursor2, moved;  // moved: the place entry 45 ends at
  } cases[] = {
      {"a list drag released over the down arrow", 11, 20, 23, 66, 40, 57, 57},
      {"a list drag released over the up arrow", 11, 20, 6, 66, 40, 40, 40},
      {"a button press released over the down arrow", 9, 70, 23, 66, 40, 45, 45},
      {"a button press released over the up arrow", 9, 70, 6, 66, 40, 45, 45},
      {"a button press released over the track pages", 9, 70, 22, 66, 58, 63, 45},
      {"a quick click on the down arrow", 23, 66, 23, 66, 41, 45, 45},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    Open(100);
    Place(40, 45);
    host.PushMouse(c.pressRow, c.pressCol, LeftButton);
    host.PushMouse(c.releaseRow, c.releaseCol, LeftButton, 3);
    host.PushMouse(c.releaseRow, c.releaseCol, 0);
    RunScript();
    EXPECT_EQ(ListView.TopLine, c.top2);
    EXPECT_EQ(ListView.CursorLine, c.cursor2);
    EXPECT_EQ(Order(), MovedOrder(45, c.moved));
    TearDown();
  }
}

TEST_F(MainScreenTest, AHeldArrowWaitsThenRepeatsAboutThirtyLinesASecond) {
  struct Case {
    int row, top;
    std::uint64_t lineMs;  // what drawing one line costs on the clock
    int top2;
  } cases[] = {{23, 1, 0, 39}, {6, 60, 0, 22}, {23, 1, 50, 26}, {6, 60, 50, 35}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.row << ", " << c.lineMs << " ms a line");
    Open(100);
    Place(c.top, c.top);
    host.SpeakerLog.clear();
    const int polls = host.PollCount;
    // The polls made before each line: the click's 5 ms are the line's drawing.
    std::vector<int> pollsBeforeLine;
    host.OnDelay = [&] {
      if (host.SpeakerLog.empty() || host.SpeakerLog.back().Hertz != 100) return;
      pollsBeforeLine.push_back(host.PollCount);
      host.NowMs += c.lineMs > 5 ? c.lineMs - 5 : 0;
    };
    host.PushMouseFor(c.row, 66, LeftButton, 1500);
    host.PushMouse(c.row, 66, 0);
    RunScript();
    host.OnDelay = nullptr;
    // A line at once, the next after 300 ms, then one every 33 ms while held (at
    // 300 + 33k for k = 0 .. 36, the last at 1488 ms); a line slower than that pace
    // makes the next come when it is done, never sooner to catch up.
    const std::uint64_t pace = std::max<std::uint64_t>(33, c.lineMs);
    std::vector<std::uint64_t> expected{0};
    for (std::uint64_t t = 300; t < 1500; t += pace) expected.push_back(t);
    EXPECT_EQ(ClickTimes(host.SpeakerLog), expected);
    EXPECT_EQ(ListView.TopLine, c.top2);
    EXPECT_EQ(expected.size(), c.lineMs == 0 ? 38u : 25u);
    // Each line after the first only once a look has found the button still held.
    for (std::size_t k = 1; k < pollsBeforeLine.size(); ++k)
      EXPECT_GT(pollsBeforeLine[k], pollsBeforeLine[k - 1]) << "two lines in one poll, line " << k;
    // The wait between lines sleeps: a look at the button every 10 ms at most.
    EXPECT_LE(host.PollCount - polls, 1500 / 10 + 38 + 5);
    TearDown();
  }
}

TEST_F(MainScreenTest, AWheelNotchOverTheListOrItsBarScrollsThreeLines) {
  struct Case {
    const char* where;
    int row, col, notches;
    int top2;
  } cases[] = {
      {"a list line, down", 10, 20, 1, 43},  {"a list line, up", 23, 65, -1, 37},
      {"two notches", 12, 2, 2, 46},          {"the track", 15, 66, 1, 43},
      {"the up arrow", 6, 66, -1, 37},        {"the down arrow", 23, 66, 1, 43},
      {"a button", 9, 72, 1, 40},             {"the frame", 3, 30, -1, 40},
      {"the title symbol", 1, 1, 1, 40},      {"the column header", 4, 20, 1, 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    Open(100);
    Place(40, 45);
    host.SpeakerLog.clear();
    host.PushWheel(c.row, c.col, c.notches);
    RunScript();
    EXPECT_EQ(ListView.TopLine, c.top2);
    EXPECT_EQ(ListView.CursorLine, std::max(45, c.top2)) << "on its entry, or the page's first row";
    EXPECT_EQ(Cues(), std::string(static_cast<std::size_t>(c.top2 > 40 ? c.top2 - 40 : 40 - c.top2), 'C'));
    EXPECT_EQ(MainBar->Result, 0) << "no button pressed";
    EXPECT_EQ(Order(), Identity());
    TearDown();
  }
}

TEST_F(MainScreenTest, TheWheelDoesNothingDuringADragInTheHelpOrWithoutTheMouse) {
  // A notch while an entry is carried with a button held: the entry is dropped where
  // it was picked up, and the list has not moved.
  Open(100);
  host.PushMouse(8, 20, LeftButton);
  host.PushWheel(8, 20, 2, LeftButton);
  host.PushMouse(8, 20, 0);
  RunScript();
  EXPECT_EQ(ListView.TopLine, 1);
  EXPECT_EQ(ListView.CursorLine, 3);
  EXPECT_EQ(Order(), Identity());
  EXPECT_EQ(Cues(), "RF");
  TearDown();

  // In the help, over the list it covers: the help closes with Esc, the list as it was.
  Open(100);
  host.PushExtended(tui::scan::F1);
  host.PushWheel(10, 20, 1);
  host.PushChar(27);
  RunScript();
  EXPECT_EQ(ListView.TopLine, 1);
  EXPECT_EQ(host.RowText(4).substr(1, 4), " No.") << "the help is gone";
  TearDown();

  // With the mouse off, nothing polls it.
  Open(100, false);
  const int polls = host.PollCount;
  host.PushWheel(10, 20, 1);
  host.PushChar('z');
  RunScript();
  EXPECT_EQ(ListView.TopLine, 1);
  EXPECT_EQ(host.PollCount, polls);
}

struct ThumbDrag {
  const char* name;
  int count;
  int top, cursor;  // the thumb lies under the press
  int toRow;
  int entry, top2;
};

void PrintTo(const ThumbDrag& d, std::ostream* os) { *os << d.name; }

class ThumbDragTest : public MainScreenTest, public ::testing::WithParamInterface<ThumbDrag> {};

TEST_P(ThumbDragTest, SelectsTheEntryOfTheThumbsPlace) {
  const ThumbDrag& d = GetParam();
  for (bool carrying : {false, true}) {
    SCOPED_TRACE(carrying ? "carrying" : "not carrying");
    Open(d.count);
    Place(d.top, d.cursor, carrying);
    host.SpeakerLog.clear();
    const int thumbRow = editor::ScrollBarPos(d.cursor) + 6;
    host.PushMouse(thumbRow, 66, LeftButton);
    host.PushMouse((thumbRow + d.toRow) / 2, 40, LeftButton, 2);  // only the row counts
    host.PushMouse(d.toRow, 66, LeftButton, 2);
    host.PushMouse(d.toRow, 66, 0);
    RunScript();
    EXPECT_EQ(ListView.CursorLine, d.entry);
    EXPECT_EQ(ListView.TopLine, d.top2);
    EXPECT_EQ(ListView.Carrying, carrying);
    EXPECT_EQ(Cues(), "RF");
    EXPECT_EQ(Order(), carrying ? MovedOrder(d.cursor, d.entry) : Identity());
    TearDown();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Places, ThumbDragTest,
    ::testing::Values(ThumbDrag{"PositionTwo", 100, 1, 1, 8, 14, 1},
                      ThumbDrag{"PositionFifteen", 100, 1, 1, 21, 94, 83},
                      ThumbDrag{"BottomOfTheTrack", 100, 1, 1, 22, 100, 83},
                      ThumbDrag{"BelowTheTrack", 100, 1, 1, 25, 100, 83},
                      ThumbDrag{"TopArrow", 100, 83, 100, 6, 1, 1},
                      ThumbDrag{"AboveTheTrack", 100, 83, 100, 2, 1, 1},
                      ThumbDrag{"BackToPositionTwo", 100, 83, 100, 8, 14, 14},
                      // Every place between the ends stands for an entry past the only one.
                      ThumbDrag{"OneEntryMidTrack", 1, 1, 1, 14, 1, 1}),
    [](const ::testing::TestParamInfo<ThumbDrag>& info) { return std::string(info.param.name); });

TEST_F(MainScreenTest, TheTitleSymbolOpensTheHelpAfterTheRelease) {
  Open(20);
  const std::string title = host.RowText(3);
  Click(1, 1, RightButton, 5);
  host.PushChar(27);  // closes the help
  MainBar->Run();
  EXPECT_EQ(MainBar->Key, tui::ExtendedKey(tui::scan::F1));
  EXPECT_EQ(MainBar->Result, 0);
  EXPECT_EQ(tui::Mouse.ButtonsHeld(), 0) << "released before the help opens";
  EXPECT_FALSE(host.ScriptEmpty()) << "the help has not read its key yet";
  editor::DispatchKey(editor::KeyForButton(MainBar->Result));
  EXPECT_TRUE(host.ScriptEmpty());
  EXPECT_EQ(tui::LastKey, 0) << "the Esc that closed the help does not end the program";
  EXPECT_EQ(host.RowText(3), title);
  ExpectListConsistent();
}

TEST_F(MainScreenTest, WithTheMouseOffNoPressActs) {
  Open(20, false);
  Click(10, 20);        // a list line
  Click(9, 70);         // the Name button
  Click(1, 1);          // the title symbol
  Click(23, 66, LeftButton, 10);  // the down arrow
  host.PushExtended(tui::scan::Down);
  RunPass();
  EXPECT_TRUE(host.ScriptEmpty());
  EXPECT_EQ(host.PollCount, 0);
  EXPECT_EQ(MainBar->Key, tui::ExtendedKey(tui::scan::Down));
  EXPECT_EQ(ListView.CursorLine, 2);
  EXPECT_EQ(Cues(), "C");
  EXPECT_EQ(Order(), Identity());
  EXPECT_EQ(ButtonAttr(5), Selected);
  EXPECT_EQ(ButtonAttr(9), Normal);
}

TEST_F(MainScreenTest, APressOutsideEveryRegionDoesNothing) {
  Open(30);
  Place(4, 9);
  host.SpeakerLog.clear();
  const std::string row = host.RowText(13);
  // The frame beside a list line, the frame's corner, the path line, the gap between
  // the scroll bar and the buttons, the blank row below the frame, the Name button's
  // shadow column, its shadow row between it and the next button, the rows between
  // two buttons.
  for (const auto& [r, c] : {std::pair{10, 1}, {3, 66}, {2, 40}, {10, 67}, {25, 30}, {9, 79}, {10, 72},
                             {7, 72}}) {
    Click(r, c, LeftButton, 3);
    RunPass();
    EXPECT_EQ(MainBar->Result, 0);
    EXPECT_TRUE(MainBar->Key.empty());
  }
  EXPECT_EQ(ListView.TopLine, 4);
  EXPECT_EQ(ListView.CursorLine, 9);
  EXPECT_TRUE(host.SpeakerLog.empty());
  EXPECT_EQ(host.RowText(13), row);
  EXPECT_EQ(Order(), Identity());
}

TEST_F(MainScreenTest, HotLettersChooseTheirButtonInEitherCase) {
  for (char letter : {'n', 'N'}) {
    SCOPED_TRACE(letter);
    Open(20);
    const auto start = host.NowMs;
    host.PushChar(static_cast<std::uint8_t>(letter));
    RunPass();
    EXPECT_EQ(MainBar->Result, editor::NameButton);
    EXPECT_EQ(MainBar->Key, std::string(1, letter)) << "the key stays as read";
    EXPECT_EQ(host.NowMs - start, 60u) << "the button flashes";
    EXPECT_EQ(ButtonAttr(9), Selected);
    EXPECT_EQ(ButtonAttr(5), Normal);
    EXPECT_TRUE(IsSortedByName());
    ExpectListConsistent();
    TearDown();
  }
}

TEST_F(MainScreenTest, XOpensTheExitDialogAndAbortGoesBackToTheList) {
  Open(20);
  host.PushChar('x');
  host.PushChar('a');  // "~Abort" in the dialog
  RunPass();
  EXPECT_TRUE(host.ScriptEmpty()) << "the dialog read its answer";
  EXPECT_EQ(MainBar->Result, editor::ExitButton);
  EXPECT_EQ(tui::LastKey, 0);
  EXPECT_EQ(ButtonAttr(21), Selected);
  ExpectListConsistent();
}

TEST_F(MainScreenTest, SpacePressesTheSelectedButtonAndEnterAlwaysCarries) {
  Open(20);
  host.PushChar('\t');  // Name
  host.PushChar(13);
  RunScript();
  EXPECT_TRUE(ListView.Carrying) << "Enter picks up whichever button is selected";
  EXPECT_EQ(Order(), Identity());
  host.PushChar(13);
  host.PushChar(' ');
  RunScript();
  EXPECT_EQ(MainBar->Result, editor::NameButton);
  EXPECT_TRUE(IsSortedByName());
}

TEST_F(MainScreenTest, TabAndLeftWrapAroundTheButtons) {
  Open(5);
  const struct {
    tui::KeyCode key;
    int selectedRow;
  } steps[] = {{tui::ExtendedKey(tui::scan::Left), 21},     {"\t", 5},
               {tui::ExtendedKey(tui::scan::ShiftTab), 21}, {tui::ExtendedKey(tui::scan::Right), 5},
               {"\t", 9},                                   {tui::ExtendedKey(tui::scan::Down), 9},
               {tui::ExtendedKey(tui::scan::Up), 9}};
  for (const auto& s : steps) {
    PushKeys({s.key});
    RunPass();
    EXPECT_EQ(MainBar->Result, 0);
    for (int row : {5, 9, 11, 13, 17, 21})
      EXPECT_EQ(ButtonAttr(row), row == s.selectedRow ? Selected : Normal) << row;
    ExpectListConsistent();
  }
  EXPECT_EQ(ListView.CursorLine, 1) << "Down and Up stayed list commands";
  EXPECT_EQ(Cues(), "CC");
}

TEST_F(MainScreenTest, TheMainLoopEndsOnlyThroughTheExitDialog) {
  Open(20);
  host.PushExtended(27);  // Alt+]: its scan code is Esc's number, but it is no Esc
  host.PushExtended(tui::scan::Down);
  host.PushChar(27);
  host.PushChar('a');  // Abort: back to the list
  host.PushExtended(tui::scan::Down);
  host.PushChar('q');
  host.PushChar('q');  // "~Quit without saving"
  editor::RunMainLoop();
  EXPECT_TRUE(host.ScriptEmpty());
  EXPECT_EQ(tui::LastKey, 27);
  EXPECT_EQ(ListView.CursorLine, 3);
}

// An Esc typed while a button was held is dropped as typed ahead by the next wait,
// which leaves 27 in LastKey; whatever input then ends that wait, the program stays
// in the list, with no dialog and the re-ordering kept.
struct AfterDroppedEsc {
  const char* input;
  void (*script)(tui::platform::Headless& host);
};

void PrintTo(const AfterDroppedEsc& c, std::ostream* os) { *os << c.input; }

class AfterDroppedEscTest : public MainScreenTest, public ::testing::WithParamInterface<AfterDroppedEsc> {};

TEST_P(AfterDroppedEscTest, StaysInTheListWithNoDialog) {
  Open(40);
  host.PushChar('\r');
  host.PushExtended(tui::scan::Down);    // entry 1 carried to place 2
  host.PushMouse(3, 75, LeftButton, 3);  // a press on the frame, held
  host.PushMouse(3, 75, 0);
  for (int pass = 0; pass < 3; ++pass) RunPass();
  ASSERT_TRUE(host.ScriptEmpty());
  host.TypeAhead("\x1b");  // typed while the button was held
  GetParam().script(host);
  EXPECT_THROW(editor::RunMainLoop(), tui::platform::InputExhausted) << "the main loop ended";
  for (int row = 1; row <= tui::platform::ScreenRows; ++row)
    EXPECT_EQ(host.RowText(row).find("exit the Dialshift"), std::string::npos) << "a dialog, row " << row;
  EXPECT_EQ(OriginalAt(1), 2) << "the re-ordering is kept";
  ExpectListConsistent();
}

INSTANTIATE_TEST_SUITE_P(
    EveryInput, AfterDroppedEscTest,
    ::testing::Values(AfterDroppedEsc{"a click on a list line",
                                      [](auto& host) {
                                        host.PushMouse(10, 20, LeftButton);
                                        host.PushMouse(10, 20, 0);
                                      }},
                      AfterDroppedEsc{"a wheel notch over the list", [](auto& host) { host.PushWheel(10, 20, 1); }},
                      AfterDroppedEsc{"a release", [](auto& host) { host.PushMouse(10, 20, 0); }},
                      AfterDroppedEsc{"a key", [](auto& host) { host.PushExtended(tui::scan::Down); }},
                      AfterDroppedEsc{"a drag",
                                      [](auto& host) {
                                        host.PushMouse(8, 20, LeftButton);
                                        host.PushMouse(12, 20, LeftButton, 3);
                                        host.PushMouse(12, 20, 0);
                                      }},
                      AfterDroppedEsc{"a press on a button released over an arrow", [](auto& host) {
                                        host.PushMouse(9, 70, LeftButton);
                                        host.PushMouse(23, 66, LeftButton, 3);
                                        host.PushMouse(23, 66, 0);
                                      }}));

}  // namespace
