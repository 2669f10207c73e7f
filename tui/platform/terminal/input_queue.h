// The input events the parser gave and the program has not taken yet: key bytes as
// the keyboard buffer holds them (a character, or 0 and then the scan code), and the
// mouse reports not yet given to the driver's function 3.
//
// Both are bounded: key bytes typed ahead past 4096 are dropped, as a full keyboard
// buffer drops them. Mouse moves with the same buttons collapse into the last one,
// while a press and a release each stay, so a quick click is never lost between two
// polls. Wheel notches are never lost to a move: notches in a row on one cell add
// up in one report, and a move after them is a report of its own.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>

#include "tui/platform/terminal/input_parser.h"

namespace tui::platform {

class InputQueue {
 public:
  static constexpr std::size_t KeyLimit = 4096;
  static constexpr std::size_t MouseLimit = 256;

  void Add(const InputEvent& event);

  bool KeyWaiting() const { return !keys_.empty(); }
  // The next key byte; only while KeyWaiting.
  std::uint8_t TakeKey();

  bool MouseWaiting() const { return !mouse_.empty(); }
  std::optional<InputEvent> TakeMouse();
  void ClearMouse() { mouse_.clear(); }

 private:
  std::deque<std::uint8_t> keys_;
  std::deque<InputEvent> mouse_;
};

}  // namespace tui::platform
