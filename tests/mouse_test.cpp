/*
 * Feeds scripted driver states to the one shared Mouse object and checks what it makes of them.
 * Init decides whether the driver is used at all; after that Poll copies the next state into the
 * fields, while ButtonsHeld and WaitRelease read states without storing them.
 */
#include "tui/mouse.h"

#include <gtest/gtest.h>

#include "support/kit_fixture.h"

namespace {

using testing_support::KitTest;
using tui::Mouse;

class MouseTest : public KitTest {};

TEST_F(MouseTest, ADisabledOrMissingMouseDoesNothing) {
  for (bool installed : {true, false}) {
    host.MouseInstalled = installed;
    // One obstacle at a time: an installed driver gets Init(false), a missing one gets Init(true).
    Mouse.Init(!installed ? true : false);  // no driver, or the mouse switched off
    host.PushMouse(3, 3, tui::platform::LeftButton, 5);
    // Counted after Init, so the comparison below covers just the calls that follow it.
    const int polls = host.PollCount;
    Mouse.Poll();
    Mouse.Show();
    Mouse.SetPosition(1, 1);
    Mouse.WaitRelease();
    EXPECT_FALSE(Mouse.Present);
    EXPECT_FALSE(Mouse.PollButton());
    EXPECT_EQ(Mouse.ButtonsHeld(), 0);
    EXPECT_EQ(Mouse.ShowCount, 0);
    EXPECT_FALSE(Mouse.Visible());
    EXPECT_EQ(host.PollCount, polls) << "the driver is never called";
  }
}

TEST_F(MouseTest, PollConvertsToTextCellsForEveryButton) {
  Mouse.Init(true);
  ASSERT_TRUE(Mouse.Present);
  struct Case {
    int row, col;
    std::uint16_t buttons;
  } cases[] = {{1, 1, 1}, {25, 80, 2}, {12, 40, 4}, {7, 9, 0}};
  // The driver reports positions in steps of 8, so cell (25, 80) arrives as 192 and 632, and Poll
  // has to turn it back. The last case has no button and must clear ButtonDown.
  for (const auto& c : cases) {
    host.PushMouse(c.row, c.col, c.buttons);
    Mouse.Poll();
    EXPECT_EQ(Mouse.Row, c.row);
    EXPECT_EQ(Mouse.Column, c.col);
    EXPECT_EQ(Mouse.ButtonDown, c.buttons != 0);
  }
}

TEST_F(MouseTest, ClearStateKeepsShowCountAndPresence) {
  Mouse.Init(true);
  Mouse.Show();
  host.PushMouse(4, 5, 1);
  Mouse.Poll();
  Mouse.ClearState();
  EXPECT_EQ(Mouse.Row, 0);
  EXPECT_EQ(Mouse.Column, 0);
  EXPECT_FALSE(Mouse.ButtonDown);
  EXPECT_TRUE(Mouse.Present);
  EXPECT_EQ(Mouse.ShowCount, 1);
  Mouse.Hide();
}

TEST_F(MouseTest, SetPositionKeepsRawValuesUntilThePoll) {
  Mouse.Init(true);
  // These are driver positions, not cells, and are stored as given. After the poll the cell is 1 /
  // 8 + 1 = 1, the same number.
  Mouse.SetPosition(1, 1);
  EXPECT_EQ(Mouse.Row, 1);
  EXPECT_EQ(Mouse.Column, 1);
  Mouse.Poll();
  EXPECT_EQ(Mouse.Row, 1) << "driver position (1, 1) lies in the top-left cell";
  EXPECT_EQ(Mouse.Column, 1);
}

TEST_F(MouseTest, NestedHidesKeepThePointerHiddenUntilTheOutermostShow) {
  Mouse.Init(true);
  Mouse.Show();
  EXPECT_TRUE(Mouse.Visible());
  EXPECT_EQ(host.DriverShowLevel, 0);
  Mouse.Hide();
  Mouse.Hide();
  Mouse.Show();
  EXPECT_FALSE(Mouse.Visible());
  EXPECT_LT(host.DriverShowLevel, 0);
  Mouse.Show();
  EXPECT_TRUE(Mouse.Visible());
  EXPECT_EQ(host.DriverShowLevel, 0);
  Mouse.Hide();
}

TEST_F(MouseTest, ButtonsHeldAndWaitReleaseLeaveTheFieldsAlone) {
  Mouse.Init(true);
  host.PushMouse(6, 10, 1);
  Mouse.Poll();
  // Held at another cell, then released: a call that stored what it read would change Row to 9 and
  // Column to 30.
  host.PushMouse(9, 30, 1, 3);
  host.PushMouse(9, 30, 0);
  EXPECT_EQ(Mouse.ButtonsHeld(), 1);
  Mouse.WaitRelease();
  EXPECT_EQ(Mouse.Row, 6);
  EXPECT_EQ(Mouse.Column, 10);
  EXPECT_TRUE(host.ScriptEmpty());
}

TEST_F(MouseTest, AWheelNotchComesWithThePollAndNeverAsAButton) {
  Mouse.Init(true);
  host.PushWheel(12, 30, 2);
  host.PushWheel(12, 31, -1, tui::platform::LeftButton);
  Mouse.Poll();
  EXPECT_EQ(Mouse.Wheel, 2);
  EXPECT_FALSE(Mouse.ButtonDown);
  EXPECT_EQ(Mouse.Buttons, 0);
  EXPECT_EQ(Mouse.Row, 12);
  EXPECT_EQ(Mouse.Column, 30);
  Mouse.Poll();
  EXPECT_EQ(Mouse.Wheel, -1);
  EXPECT_EQ(Mouse.Buttons, tui::platform::LeftButton) << "the buttons without the notches";
  Mouse.Poll();
  EXPECT_EQ(Mouse.Wheel, 0) << "each notch is told once";
  EXPECT_TRUE(Mouse.ButtonDown);

  host.PushWheel(3, 3, 1, tui::platform::LeftButton);
  EXPECT_EQ(Mouse.ButtonsHeld(), tui::platform::LeftButton);
  host.PushWheel(3, 3, 1);
  // If the notch counted as a held button, this would go on waiting.
  Mouse.WaitRelease();  // a notch with no button held is no button
  Mouse.ClearState();
  EXPECT_EQ(Mouse.Wheel, 0);
}

}  // namespace
