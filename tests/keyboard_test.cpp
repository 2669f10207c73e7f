/*
 * Scripts keys and mouse reports into the fixture's host, calls ReadKeyCode, and checks the code
 * it gives along with LastKey and the Mouse state. Pushed input is met by the wait itself, while
 * typed-ahead bytes are dropped when the wait begins and leave only their last byte in LastKey.
 * Input has to be scripted before the call, since a wait with nothing left throws instead of
 * blocking. Mouse reports end a wait only after Mouse.Init(true).
 */
#include "tui/keyboard.h"

#include <gtest/gtest.h>

#include "support/kit_fixture.h"
#include "tui/globals.h"
#include "tui/mouse.h"

namespace {

using testing_support::KitTest;
using tui::KeyCode;

class KeyboardTest : public KitTest {};

TEST_F(KeyboardTest, KeysArriveAsTheirCodesAndLeaveTheLastByteInLastKey) {
  struct Case {
    bool extended;
    std::uint8_t byte;
    KeyCode expected;
    std::uint8_t lastKey;
  } cases[] = {
      {true, tui::scan::F1, KeyCode{'\0', 59}, 59},
      {false, 27, KeyCode{27}, 27},
      {false, 'q', KeyCode{"q"}, 'q'},
      {true, tui::scan::Down, KeyCode{'\0', 80}, 80},
  };
  for (const auto& c : cases) {
    if (c.extended) {
      host.PushExtended(c.byte);
    } else {
      host.PushChar(c.byte);
    }
    // Filled beforehand so that a code left unwritten or merely appended to would show.
    KeyCode key = "stale";
    tui::ReadKeyCode(key);
    EXPECT_EQ(key, c.expected);
    EXPECT_EQ(tui::LastKey, c.lastKey);
    EXPECT_FALSE(tui::Mouse.ButtonDown);
  }
}

TEST_F(KeyboardTest, TheWaitGetsTheSpeakerReadyOnlyWhileSoundIsOn) {
  for (const bool soundOn : {false, true}) {
    SCOPED_TRACE(soundOn ? "sound on" : "sound off");
    tui::SoundOn = soundOn;
    // The counter adds up on the host, so the second pass needs it back at zero.
    host.SoundPreparations = 0;
    host.PushChar('x');
    KeyCode key;
    tui::ReadKeyCode(key);
    EXPECT_EQ(host.SoundPreparations > 0, soundOn);
  }
}

TEST_F(KeyboardTest, DownAndTheLetterPAreDifferentKeys) {
  // Down's scan code is 80, which is also the letter P; only the leading NUL of an extended key
  // tells them apart.
  EXPECT_NE(tui::ExtendedKey(tui::scan::Down), tui::CharKey('P'));
}

TEST_F(KeyboardTest, KeysTypedAheadAreDroppedWhole) {
  // The length is given because the constructor would otherwise stop at the NUL and keep just "a".
  host.TypeAhead(std::string("a\0\x48", 3));  // "a", then Up as NUL and its scan code
  host.PushChar('b');
  KeyCode key;
  tui::ReadKeyCode(key);
  EXPECT_EQ(key, "b");
}

TEST_F(KeyboardTest, AMouseButtonEndsTheWaitWithAnEmptyCode) {
  tui::Mouse.Init(true);
  host.TypeAhead("\x1b");
  host.PushMouse(8, 20, tui::platform::RightButton);
  KeyCode key = "x";
  tui::ReadKeyCode(key);
  EXPECT_TRUE(key.empty());
  EXPECT_TRUE(tui::Mouse.ButtonDown);
  EXPECT_EQ(tui::Mouse.Row, 8);
  EXPECT_EQ(tui::Mouse.Column, 20);
  EXPECT_EQ(tui::LastKey, 27) << "the dropped Esc is still the last key";
}

TEST_F(KeyboardTest, AWheelNotchEndsTheWaitWithAnEmptyCodeAndNoButtonDown) {
  tui::Mouse.Init(true);
  // A move with no button held does not end the wait; the notch after it does, so the position
  // checked is 9, 40.
  host.PushMouse(5, 5, 0, 3);
  host.PushWheel(9, 40, -1);
  KeyCode key = "x";
  tui::ReadKeyCode(key);
  EXPECT_TRUE(key.empty());
  EXPECT_FALSE(tui::Mouse.ButtonDown);
  EXPECT_EQ(tui::Mouse.Wheel, -1);
  EXPECT_EQ(tui::Mouse.Row, 9);
  EXPECT_EQ(tui::Mouse.Column, 40);
}

TEST_F(KeyboardTest, WithTheMouseOffOnlyKeysEndTheWait) {
  host.PushMouse(8, 20, tui::platform::LeftButton);
  host.PushWheel(8, 20, 1);
  host.PushChar('k');
  KeyCode key;
  tui::ReadKeyCode(key);
  EXPECT_EQ(key, "k");
  EXPECT_FALSE(tui::Mouse.ButtonDown);
}

TEST_F(KeyboardTest, AWaitWithNothingLeftToComeEndsTheTest) {
  KeyCode key;
  EXPECT_THROW(tui::ReadKeyCode(key), tui::platform::InputExhausted);
}

}  // namespace

namespace {

class HeadlessScriptTest : public testing_support::KitTest {};

TEST_F(HeadlessScriptTest, AKeyTestBetweenOtherWorkLeavesTheScriptedKeyForTheNextWait) {
  host.PushChar('k');
  for (int block = 0; block < 3; ++block) {
    // A pushed key stays out of sight until a wait asks for it, so polling neither sees nor uses
    // it up.
    EXPECT_FALSE(host.KeyWaiting());
    host.Delay(1);  // busy between the tests, as a file copy is between its blocks
  }
  tui::KeyCode key;
  tui::ReadKeyCode(key);
  EXPECT_EQ(key, "k") << "the key is not dropped as typed ahead";
}

}  // namespace
