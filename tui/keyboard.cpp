#include "tui/keyboard.h"

#include "tui/globals.h"
#include "tui/mouse.h"
#include "tui/platform/platform.h"
#include "tui/speaker.h"

namespace tui {

bool KeyWaiting() { return platform::Host().KeyWaiting(); }

std::uint8_t ReadKeyByte() {
  LastKey = platform::Host().ReadKey();
  return LastKey;
}

void ReadKeyCode(KeyCode& key) {
  auto& host = platform::Host();
  // A cue or a box's tone may follow the key: with sound on, the speaker gets
  // ready while the user decides, so no tone waits for the sound device.
  if (SoundOn) PrepareSound();
  Mouse.ClearState();
  // Keys typed before the call are dropped, whole: a pending scan code counts as waiting.
  while (host.KeyWaiting()) ReadKeyByte();
  // The key test comes first; the mouse is polled only while no key waits.
  while (!host.KeyWaiting()) {
    if (Mouse.PollButton() || Mouse.Wheel != 0) break;
  }
  key.clear();
  if (host.KeyWaiting()) {
    key.push_back(static_cast<char>(ReadKeyByte()));
    if (key[0] == '\0') key.push_back(static_cast<char>(ReadKeyByte()));
  }
}

}  // namespace tui
