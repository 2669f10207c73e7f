/*
 * Checks the look of a single button and the behaviour of a bar of them, by running both on a
 * scripted host and reading back characters, attributes and the simulated clock. A test adds
 * buttons, pushes the whole script of keys and mouse states, and then runs the bar, which reads
 * the script until a button is pressed or Esc ends it with result 0. The screen and the current
 * button are examined afterwards, or during the run through the host's callbacks. The fixture
 * shows the mouse pointer before each test, and its teardown checks that all drawing was done with
 * the pointer hidden.
 */
#include "tui/button.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/kit_fixture.h"
#include "support/watching_host.h"
#include "tui/globals.h"
#include "tui/mouse.h"
#include "tui/platform/testing/headless.h"
#include "tui/screen.h"

namespace {

using testing_support::WatchingHost;
using tui::platform::LeftButton;

class ButtonTest : public testing_support::KitFixture<WatchingHost> {
 protected:
  void SetUp() override {
    KitFixture::SetUp();
    tui::Mouse.Init(true);
    tui::Mouse.Show();  // as the program runs: the pointer is on the screen
    // The buttons' shadows and erased cells are checked against this attribute: a shadow keeps its
    // background and has a black foreground, 0x10, and an erased cell has 0x1E itself.
    tui::CurrentAttr = 0x1E;
  }
  void TearDown() override {
    EXPECT_EQ(host.WritesWhilePointerShown, 0) << "the screen was written with the pointer shown";
    EXPECT_FALSE(host.ScreenChangedSinceShown());
    // The single Show in SetUp leaves the count at 1, so another value means that some drawing hid
    // the pointer without showing it again, or the reverse.
    EXPECT_EQ(tui::Mouse.ShowCount, 1) << "hides and shows pair up";
  }
  // Four buttons on row 5: two share the hot letter S, the last has none.
  void AddButtons() {
    // The tilde marks the hot letter and takes no column: this label covers columns 10 to 15, with
    // its shadow in 16. Starting the buttons ten columns apart keeps each one clear of the next
    // one's cells.
    bar.AddButton(5, 10, " ~Save ");
    bar.AddButton(5, 20, " ~Quit ");
    bar.AddButton(5, 30, " ~Sound ");
    bar.AddButton(5, 40, " None ");
  }
  int CurrentNumber() const {
    // Walks the list itself and does not ask the bar, so the bar's own numbering is not used to
    // check the bar. Gives 0 when no button is current.
    int n = 1;
    for (const tui::Button* b = bar.First; b != nullptr; b = b->Next, ++n)
      if (b == bar.Current) return n;
    return 0;
  }
  std::string Cells(int row, int col, int count) const {
    return host.RowText(row).substr(static_cast<std::size_t>(col - 1), static_cast<std::size_t>(count));
  }
  // Runs the bar over the script pushed so far and tells the number pressed.
  int RunBar() {
    bar.Run();
    return bar.Result;
  }

  tui::ButtonBar bar;
};

TEST_F(ButtonTest, LooksNormalSelectedAndPressed) {
  tui::Button b(3, 20, "  ~Up/Down  ");
  // The label has twelve characters, and without the tilde eleven columns, 20 to 30. The shadow
  // takes column 31 beside it and columns 21 to 31 on the row below.
  EXPECT_EQ(b.Width, 11);
  EXPECT_EQ(b.HotKey, "U");
  EXPECT_FALSE(b.Shown);
  b.Draw();
  EXPECT_TRUE(b.Shown);
  EXPECT_EQ(Cells(3, 20, 12), "  Up/Down  \xDC");
  EXPECT_EQ(Cells(4, 20, 12), " " + std::string(11, '\xDF'));
  EXPECT_EQ(host.AttrAt(3, 20), 0x2F);
  EXPECT_EQ(host.AttrAt(3, 22), 0x2C) << "the hot letter, light red";
  EXPECT_EQ(host.AttrAt(3, 23), 0x2F);
  EXPECT_EQ(host.AttrAt(3, 31), 0x10) << "shadow: black on the screen's background";
  EXPECT_EQ(host.AttrAt(4, 21), 0x10);

  b.Select();
  EXPECT_EQ(host.AttrAt(3, 20), 0x70);
  EXPECT_EQ(host.AttrAt(3, 22), 0x7C);

  b.DrawPressed();
  EXPECT_TRUE(b.Pressed);
  // The pressed label moves one column to the right, over its side shadow, and column 20 takes the
  // screen's colour. The hot letter moves from column 22 to 23, so the attribute is looked up
  // there.
  EXPECT_EQ(Cells(3, 20, 12), "   Up/Down  ") << "moved onto its shadow";
  EXPECT_EQ(host.AttrAt(3, 20), 0x1E);
  EXPECT_EQ(host.AttrAt(3, 23), 0x70) << "no hot colour when pressed";
  EXPECT_EQ(Cells(4, 20, 12), std::string(12, ' '));

  b.Release();
  EXPECT_FALSE(b.Pressed);
  EXPECT_EQ(Cells(3, 20, 12), "  Up/Down  \xDC");

  b.Erase();
  EXPECT_FALSE(b.Shown);
  EXPECT_EQ(Cells(3, 20, 12), std::string(12, ' '));
  EXPECT_EQ(host.AttrAt(4, 31), 0x1E);
}

TEST_F(ButtonTest, FlashTakesSixtyMillisecondsPressed) {
  tui::Button b(3, 20, " ~Ok ");
  b.Draw();
  std::string seen;
  // Looks at the screen while the flash is waiting; once Flash has returned the button is up again
  // and the pressed look is gone.
  host.OnDelay = [&] { seen = Cells(3, 20, 4); };
  b.Flash();
  EXPECT_EQ(host.NowMs, 60u);
  EXPECT_EQ(seen, "  Ok") << "pressed while the wait runs";
  EXPECT_EQ(Cells(3, 20, 5), " Ok \xDC");
  EXPECT_FALSE(b.Pressed);
}

TEST_F(ButtonTest, HotLettersPressTheirButton) {
  struct Case {
    const char* name;
    std::function<void(WatchingHost&)> keys;
    int result;
    std::uint64_t flashMs;
  } cases[] = {
      {"lower case", [](WatchingHost& h) { h.PushChar('q'); }, 2, 60},
      {"upper case", [](WatchingHost& h) { h.PushChar('Q'); }, 2, 60},
      {"first of two with one letter", [](WatchingHost& h) { h.PushChar('s'); }, 1, 60},
      {"Alt+Q is no hot key", [](WatchingHost& h) { h.PushExtended(16); h.PushChar(27); }, 0, 0},
      {"no letter for a label without ~", [](WatchingHost& h) { h.PushChar('n'); h.PushChar(27); }, 0, 0},
      {"Alt+] is no Esc", [](WatchingHost& h) { h.PushExtended(27); h.PushChar('q'); }, 2, 60},
      {"Esc flashes nothing", [](WatchingHost& h) { h.PushChar(27); }, 0, 0},
  };
  // Done empties the bar and the clock goes back to 0, so each case has four new buttons and
  // counts its own flash. An empty script at the end shows that the keys meant to do nothing were
  // read and passed over.
  for (const auto& c : cases) {
    bar.Done();
    host.NowMs = 0;
    AddButtons();
    c.keys(host);
    EXPECT_EQ(RunBar(), c.result) << c.name;
    EXPECT_EQ(host.NowMs, c.flashMs) << c.name;
    EXPECT_TRUE(host.ScriptEmpty()) << c.name;
  }
  // Looks at the key left by the last case of the table, so a case that ends with Esc must stay
  // last.
  EXPECT_EQ(tui::LastKey, 27) << "Esc ends the bar with LastKey 27";
}

TEST_F(ButtonTest, NavigationWrapsAndEnterOrSpacePressesTheCurrent) {
  using tui::scan::Down, tui::scan::Left, tui::scan::Right, tui::scan::ShiftTab, tui::scan::Up;
  struct Case {
    const char* name;
    std::vector<std::string> keys;  // one- or two-byte keys
    int result;
  } cases[] = {
      {"Enter on the first", {"\r"}, 1},
      {"Space on the first", {" "}, 1},
      {"Tab", {"\t", "\r"}, 2},
      {"Tab past the last", {"\t", "\t", "\t", "\t", " "}, 1},
      {"Shift+Tab from the first", {{'\0', char(ShiftTab)}, "\r"}, 4},
      {"Up and Left go back", {{'\0', char(Up)}, {'\0', char(Left)}, "\r"}, 3},
      {"Down and Right go on", {{'\0', char(Down)}, {'\0', char(Right)}, "\r"}, 3},
      {"Esc with another selected", {"\t", "\t", "\x1b"}, 0},
  };
  // Each case starts on button 1. Up wraps to 4 and Left goes on to 3, while Down and Right lead
  // over 2 to 3, and four Tabs come round to 1 again.
  for (const auto& c : cases) {
    bar.Done();
    AddButtons();
    for (const auto& k : c.keys) k.size() == 2 ? host.PushExtended(std::uint8_t(k[1])) : host.PushChar(std::uint8_t(k[0]));
    EXPECT_EQ(RunBar(), c.result) << c.name;
  }
}

TEST_F(ButtonTest, OneButtonStaysSelected) {
  bar.AddButton(5, 10, " ~Ok ");
  host.PushChar('\t');
  host.PushExtended(tui::scan::ShiftTab);
  host.PushChar('\r');
  EXPECT_EQ(RunBar(), 1);
  EXPECT_EQ(host.AttrAt(5, 10), 0x70);
}

TEST_F(ButtonTest, PressReleasedOffTheButtonChoosesNothing) {
  AddButtons();
  struct Look {
    bool pressed;
    std::uint16_t buttons;
  };
  std::vector<Look> looks;
  // Button 2, " Quit ", stands at columns 20 to 25 of row 5.
  host.OnPoll = [&](std::uint16_t buttons) {
    // At rest the Q stands in column 21. Pressed, the label is one column further right and the Q
    // is in 22, which tells the two looks apart.
    looks.push_back({host.CharAt(5, 20) == ' ' && host.CharAt(5, 22) == 'Q', buttons});
  };
  host.PushMouse(12, 60, LeftButton, 2);  // outside every button: nothing happens
  host.PushMouse(12, 60, 0, 2);
  host.PushMouse(5, 21, LeftButton, 4);   // pressed on "Quit"
  host.PushMouse(5, 70, LeftButton, 6);   // dragged off, still held
  host.PushMouse(5, 70, 0, 2);            // released off the button
  host.PushChar(27);
  EXPECT_EQ(RunBar(), 0);
  EXPECT_EQ(CurrentNumber(), 2) << "the button under the press stays current";
  EXPECT_EQ(Cells(5, 20, 7), " Quit \xDC") << "popped back up";
  EXPECT_EQ(host.AttrAt(5, 20), 0x70);
  EXPECT_EQ(host.AttrAt(5, 10), 0x2F);

  // The look along the polls: up, pressed while held on it, up again while still held
  // once the pointer left, up after the release.
  std::size_t k = 0;
  while (k < looks.size() && !looks[k].pressed) ++k;
  ASSERT_LT(k, looks.size()) << "the button was pressed";
  while (k < looks.size() && looks[k].pressed) ++k;
  ASSERT_LT(k, looks.size());
  // This is the first poll after the button came up. Without the check, a bar that held the button
  // down until the mouse was released would pass too.
  EXPECT_EQ(looks[k].buttons, LeftButton) << "popped up before the mouse button was released";
  for (; k < looks.size(); ++k) EXPECT_FALSE(looks[k].pressed);
}

TEST_F(ButtonTest, ClickOnAButtonPressesIt) {
  AddButtons();
  // The label covers columns 30 to 36, so the release in 36 is on its last column and still counts
  // as a click.
  host.PushMouse(5, 31, LeftButton, 3);
  host.PushMouse(5, 36, LeftButton, 3);  // moved along the label
  host.PushMouse(5, 36, 0, 2);
  EXPECT_EQ(RunBar(), 3);
  EXPECT_EQ(CurrentNumber(), 3);
  EXPECT_EQ(Cells(5, 30, 8), " Sound \xDC");
  EXPECT_EQ(host.NowMs, 0u) << "a click does not flash";
}

TEST_F(ButtonTest, RelabelKeepsTheSelection) {
  AddButtons();
  ASSERT_TRUE(bar.SelectNumber(2));
  bar.Relabel(3, " ~Mute  ");  // same width, same place
  EXPECT_EQ(CurrentNumber(), 2);
  EXPECT_EQ(Cells(5, 30, 8), " Mute  \xDC");
  EXPECT_EQ(host.AttrAt(5, 30), 0x2F);
  EXPECT_EQ(host.AttrAt(5, 31), 0x2C) << "the new label's hot letter is drawn";
  EXPECT_EQ(host.AttrAt(5, 20), 0x70);

  bar.Relabel(2, " ~Quit ");
  EXPECT_EQ(host.AttrAt(5, 20), 0x70) << "the current button keeps its highlight";
  bar.Relabel(9, " ~Nine ");  // no such button: nothing happens
  EXPECT_EQ(CurrentNumber(), 2);
}

TEST_F(ButtonTest, SelectNumberAndAddButton) {
  AddButtons();
  struct Case {
    int n;
    bool found;
    int current;
  } cases[] = {{3, true, 3}, {0, true, 1}, {4, true, 4}, {5, false, 4}, {-2, true, 1}};
  // The cases run in order on one bar. Numbers below 1 select the first button and count as found;
  // 5 is past the last button, so the answer is false and 4 remains current.
  for (const auto& c : cases) {
    EXPECT_EQ(bar.SelectNumber(c.n), c.found) << c.n;
    EXPECT_EQ(CurrentNumber(), c.current) << c.n;
  }
  bar.SelectNumber(3);
  bar.AddButton(5, 50, " ~Extra ");
  EXPECT_EQ(CurrentNumber(), 1) << "after AddButton the first is current again";
  EXPECT_EQ(bar.Last->Prev->Label, " None ");
  bar.Done();
  EXPECT_EQ(bar.First, nullptr);
  EXPECT_EQ(bar.Current, nullptr);
  // The label starts in column 50 with a blank, so its E is in 51. The bar was never run here,
  // which shows that AddButton draws the button itself.
  EXPECT_EQ(host.CharAt(5, 51), 'E') << "Done leaves the screen alone";
}

// A descendant that replaces HandleEvent keeps the generic loop and the helpers.
class LetterXBar : public tui::ButtonBar {
 public:
  int Events = 0;
  bool HandleEvent(tui::KeyCode& key) override {
    ++Events;
    // Returning true ends the run with the result set here. Other keys go to the base class, which
    // keeps hot letters, Enter and Esc working.
    if (key == "x") {
      Result = NumberOf(Current);
      return true;
    }
    return ButtonBar::HandleEvent(key);
  }
};

TEST_F(ButtonTest, DescendantReplacesHandleEvent) {
  LetterXBar mine;
  mine.AddButton(5, 10, " ~Save ");
  mine.AddButton(5, 20, " None ");
  tui::KeyCode empty;
  // A label without a tilde has no hot letter, and an empty key must not be taken as equal to
  // that.
  mine.FindHotKey(empty);
  EXPECT_TRUE(empty.empty()) << "no key matches a button without a hot letter";
  host.PushChar('\t');
  host.PushChar('x');
  mine.Run();
  EXPECT_EQ(mine.Result, 2);
  EXPECT_EQ(mine.Events, 2) << "the navigation key goes on to HandleEvent too";
}

}  // namespace
