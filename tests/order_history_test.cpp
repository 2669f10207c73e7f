#include "editor/order_history.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "editor/commands.h"
#include "editor/directory_save.h"
#include "editor/entry_list.h"
#include "editor/main_screen.h"
#include "support/file_bytes.h"
#include "support/main_screen_fixture.h"
#include "support/temp_dir.h"
#include "tui/globals.h"

namespace {

using editor::ListView;
using tui::platform::LeftButton;
using tui::scan::AltBackspace;
using tui::scan::Down;

constexpr std::uint8_t Backspace = 8, CtrlY = 25;

class OrderHistoryTest : public testing_support::MainScreenTest {
 protected:
  void Undo(bool alt = false) {
    if (alt) {
      host.PushExtended(AltBackspace);
    } else {
      host.PushChar(Backspace);
    }
    RunScript();
  }
  void Redo() {
    host.PushChar(CtrlY);
    RunScript();
  }

 public:
  // For the scripts of the tables below.
  void Keys(std::initializer_list<tui::KeyCode> keys) { PushKeys(keys); }
  testing_support::WatchingHost& Host() { return host; }
};

// One change of the order, made from a page and a cursor, and where undo puts the
// cursor and the page back.
struct Step {
  const char* name;
  int count, top, cursor;
  std::function<void(OrderHistoryTest&)> make;
  int undoCursor, undoTop;
};

void PrintTo(const Step& s, std::ostream* os) { *os << s.name; }

class UndoRedoTest : public OrderHistoryTest, public ::testing::WithParamInterface<Step> {};

TEST_P(UndoRedoTest, UndoPutsTheOrderAndCursorBackAndRedoDoesTheStepAgain) {
  const Step& s = GetParam();
  for (bool alt : {false, true}) {
    SCOPED_TRACE(alt ? "Alt+Backspace" : "Backspace");
    Open(s.count);
    // A sort needs an order it changes: entry 2 moved to 60 without a step.
    if (s.count == 100) editor::MoveEntry(2, 60);
    Place(s.top, s.cursor);
    const std::vector<int> before = Order();
    s.make(*this);
    RunScript();
    const std::vector<int> after = Order();
    const int cursorAfter = ListView.CursorLine, topAfter = ListView.TopLine;
    ASSERT_NE(after, before);
    ASSERT_FALSE(ListView.Carrying);

    host.SpeakerLog.clear();
    Undo(alt);
    EXPECT_EQ(Order(), before);
    EXPECT_EQ(ListView.CursorLine, s.undoCursor);
    EXPECT_EQ(ListView.TopLine, s.undoTop);
    EXPECT_FALSE(ListView.Carrying);
    EXPECT_EQ(Cues(), "C");

    host.SpeakerLog.clear();
    Redo();
    EXPECT_EQ(Order(), after);
    EXPECT_EQ(ListView.CursorLine, cursorAfter);
    EXPECT_EQ(ListView.TopLine, topAfter);
    EXPECT_EQ(Cues(), "C");

    // Past either end of the history nothing happens and nothing sounds.
    host.SpeakerLog.clear();
    const std::string redone = host.ScreenText();
    Redo();
    EXPECT_EQ(host.ScreenText(), redone);
    Undo(alt);
    const std::string undone = host.ScreenText();
    Undo(alt);
    EXPECT_EQ(host.ScreenText(), undone);
    EXPECT_EQ(Order(), before);
    EXPECT_EQ(Cues(), "C");
    TearDown();
  }
}

tui::KeyCode Ext(std::uint8_t scan) { return tui::ExtendedKey(scan); }

INSTANTIATE_TEST_SUITE_P(
    Steps, UndoRedoTest,
    ::testing::Values(
        // Picked up at 5, carried four lines down and one up, dropped at 8.
        Step{"KeyCarry", 30, 1, 5,
             [](OrderHistoryTest& t) { t.Keys({"\r", Ext(Down), Ext(Down), "2", Ext(Down), Ext(tui::scan::Up), "\r"}); },
             5, 1},
        // Carried a page down and to the end of the list, one carry however far.
        Step{"KeyCarryAcrossPages", 100, 1, 3,
             [](OrderHistoryTest& t) { t.Keys({"\r", Ext(tui::scan::PgDn), Ext(tui::scan::CtrlEnd), "\r"}); }, 3, 3},
        // Entry 3 pressed, dragged to the row of entry 10, released.
        Step{"MouseDrag", 30, 1, 1,
             [](OrderHistoryTest& t) {
               t.Host().PushMouse(8, 20, LeftButton);
               t.Host().PushMouse(15, 20, LeftButton, 3);
               t.Host().PushMouse(15, 20, 0);
             },
             3, 1},
        // Entry 40 picked up with Enter, the thumb dragged to the end of the track,
        // and Enter: one step from 40 to 100.
        Step{"ThumbDragWhileCarrying", 100, 30, 40,
             [](OrderHistoryTest& t) {
               t.Keys({"\r"});
               t.Host().PushMouse(editor::ScrollBarPos(40) + 6, 66, LeftButton);  // the thumb
               t.Host().PushMouse(22, 66, LeftButton, 2);
               t.Host().PushMouse(22, 66, 0);
               t.Keys({"\r"});
             },
             40, 40},
        // The sorts: undo puts the cursor on the entry it was on, where GoToLine
        // brings it from the first page.
        Step{"SortByName", 100, 30, 40, [](OrderHistoryTest& t) { t.Keys({Ext(tui::scan::F5)}); }, 40, 40},
        Step{"SortByLastOn", 100, 30, 40, [](OrderHistoryTest& t) { t.Keys({Ext(tui::scan::F6)}); }, 40, 40},
        Step{"SortByTimes", 100, 30, 40, [](OrderHistoryTest& t) { t.Keys({Ext(tui::scan::F7)}); }, 40, 40},
        Step{"SortButton", 100, 1, 12, [](OrderHistoryTest& t) { t.Keys({"t"}); }, 12, 1}),
    [](const ::testing::TestParamInfo<Step>& info) { return std::string(info.param.name); });

TEST_F(OrderHistoryTest, UndoWhileCarryingPutsTheEntryBackAndEndsTheCarry) {
  Open(30);
  Place(1, 5);
  Keys({"\r", Ext(Down), Ext(Down), Ext(Down)});
  RunScript();
  ASSERT_EQ(Order(), MovedOrder(5, 8));
  host.SpeakerLog.clear();
  Undo();
  EXPECT_EQ(Order(), Identity());
  EXPECT_FALSE(ListView.Carrying);
  EXPECT_EQ(ListView.CursorLine, 5);
  EXPECT_EQ(host.CharAt(10, 2), ' ') << "no carry marker";
  EXPECT_EQ(host.AttrAt(10, 30), editor::BarAttr);
  EXPECT_EQ(Cues(), "C");
  // That carry was the step: there is nothing to redo, and nothing before it.
  host.SpeakerLog.clear();
  Redo();
  Undo();
  EXPECT_EQ(Order(), Identity());
  EXPECT_EQ(ListView.CursorLine, 5);
  EXPECT_EQ(Cues(), "");
}

TEST_F(OrderHistoryTest, ANewChangeAfterAnUndoDropsTheRedoSteps) {
  struct Case {
    const char* name;
    std::function<void(OrderHistoryTest&)> change;
    bool redoKept;
  } cases[] = {
      {"a carry", [](OrderHistoryTest& t) { t.Keys({Ext(Down), "\r", Ext(Down), "\r"}); }, false},
      {"a sort", [](OrderHistoryTest& t) { t.Keys({Ext(tui::scan::F5)}); }, false},
      {"a carry taken back by undo", [](OrderHistoryTest& t) { t.Keys({"\r", Ext(Down), {static_cast<char>(Backspace)}}); },
       false},
      // Picked up and put back where it was: no change, so the redo step stays.
      {"a carry that moved nothing", [](OrderHistoryTest& t) { t.Keys({"\r", {static_cast<char>(Backspace)}}); }, true},
      {"a sort that changed nothing", [](OrderHistoryTest& t) { t.Keys({Ext(tui::scan::F6)}); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Open(20);
    Place(1, 3);
    Keys({"\r", Ext(Down), Ext(Down), "\r"});  // 3 to 5
    Undo();
    c.change(*this);
    RunScript();
    const std::vector<int> changed = Order();
    host.SpeakerLog.clear();
    Redo();
    if (c.redoKept) {
      EXPECT_EQ(Order(), MovedOrder(3, 5));
      EXPECT_EQ(Cues(), "C");
    } else {
      EXPECT_EQ(Order(), changed);
      EXPECT_EQ(Cues(), "") << "nothing to redo";
      // Nor anything to undo beyond the change itself.
      Undo();
      Undo();
      EXPECT_EQ(Order(), Identity());
    }
    TearDown();
  }
}

TEST_F(OrderHistoryTest, AMouseDragDropsTheKeyCarryAndBothAreSteps) {
  Open(30);
  Place(1, 2);
  Keys({"\r", Ext(Down), Ext(Down)});  // 2 carried to 4
  host.PushMouse(15, 20, LeftButton);        // entry 10 pressed: 4 stays where it is
  host.PushMouse(7, 20, LeftButton, 2);      // and 10 dragged to 2
  host.PushMouse(7, 20, 0);
  RunScript();
  std::vector<int> expected = MovedOrder(2, 4);
  const int moved = expected[9];
  expected.erase(expected.begin() + 9);
  expected.insert(expected.begin() + 1, moved);
  ASSERT_EQ(Order(), expected);
  Undo();
  EXPECT_EQ(Order(), MovedOrder(2, 4));
  EXPECT_EQ(ListView.CursorLine, 10);
  Undo();
  EXPECT_EQ(Order(), Identity());
  EXPECT_EQ(ListView.CursorLine, 2);
}

TEST_F(OrderHistoryTest, ASortWhileCarryingIsTwoSteps) {
  Open(30);
  Place(1, 3);
  Keys({"\r", Ext(Down), Ext(Down), Ext(tui::scan::F5)});
  RunScript();
  Undo();
  EXPECT_EQ(Order(), MovedOrder(3, 5)) << "the sort undone: the carry's order";
  EXPECT_EQ(ListView.CursorLine, 5);
  EXPECT_FALSE(ListView.Carrying);
  Undo();
  EXPECT_EQ(Order(), Identity());
  EXPECT_EQ(ListView.CursorLine, 3);
}

TEST_F(OrderHistoryTest, WithSoundOffUndoAndRedoAreSilent) {
  Open(20);
  tui::SoundOn = false;
  Keys({"\r", Ext(Down), "\r", {static_cast<char>(Backspace)}, {static_cast<char>(CtrlY)}});
  RunScript();
  EXPECT_EQ(Order(), MovedOrder(1, 2));
  EXPECT_TRUE(host.SpeakerLog.empty());
}

// A thousand steps on a full directory loaded from its file, all undone: the save
// writes the file exactly as it was.
TEST_F(OrderHistoryTest, AThousandStepsUndoneSaveTheLoadedFileByteForByte) {
  testing_support::TempDir dir;
  std::string file(editor::HeaderSize, '\0');
  for (std::size_t i = 0; i < file.size(); ++i) file[i] = static_cast<char>(i * 5 + 3);
  file[6] = static_cast<char>(999 & 0xFF);
  file[7] = static_cast<char>(999 >> 8);
  std::mt19937 random(24);
  for (int k = 1; k <= 999; ++k) {
    std::string entry(editor::EntrySize, '\0');
    for (char& c : entry) c = static_cast<char>(random());
    entry.replace(0, 8, "B" + std::to_string(100000 + random() % 900000) + " ");  // names that sort apart
    file += entry;
  }
  file += "after the entries";
  testing_support::WriteFile(dir.File("TELIX.FON"), file);
  editor::DirectoryPath = dir.File("TELIX.FON");
  editor::ChooseScheme(false);
  editor::DrawMainFrame();
  editor::LoadDirectory();
  ShowList();
  tui::SoundOn = false;

  const tui::KeyCode moves[] = {Ext(Down), Ext(tui::scan::Up), Ext(tui::scan::PgDn), Ext(tui::scan::PgUp),
                                Ext(tui::scan::CtrlEnd), Ext(tui::scan::CtrlHome), Ext(tui::scan::End)};
  const tui::KeyCode sorts[] = {Ext(tui::scan::F5), Ext(tui::scan::F6), Ext(tui::scan::F7)};
  while (editor::History.Size() < 1000) {
    if (random() % 8 == 0) {
      editor::DispatchKey(sorts[random() % 3]);
      continue;
    }
    editor::DispatchKey(moves[random() % 3 + 2]);  // somewhere to pick up
    editor::DispatchKey("\r");
    for (int i = 0; i < 1 + static_cast<int>(random() % 4); ++i) editor::DispatchKey(moves[random() % std::size(moves)]);
    editor::DispatchKey("\r");
  }
  ASSERT_NE(editor::TableOrder(), editor::Directory.LoadedOrder);
  for (int i = 0; i < 1000; ++i) editor::DispatchKey({static_cast<char>(Backspace)});
  EXPECT_EQ(editor::TableOrder(), editor::Directory.LoadedOrder) << "the same records in the loaded order";
  ASSERT_TRUE(editor::SaveDirectory());
  EXPECT_EQ(testing_support::ReadFile(dir.File("TELIX.FON")), file);
  EXPECT_EQ(testing_support::ReadFile(dir.File("TELIX.BAK")), file);
  editor::FreeEntries();
}

}  // namespace
