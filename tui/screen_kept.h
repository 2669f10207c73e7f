// Keeps the screen and CurrentAttr for the life of a box: both are saved when the
// box opens and put back however it is left, CurrentAttr first, then the screen,
// with the pointer hidden.
#pragma once

#include <cstdint>

#include "tui/globals.h"
#include "tui/pointer_hidden.h"
#include "tui/screen.h"

namespace tui {

class ScreenKept {
 public:
  ScreenKept() : attr_(CurrentAttr) { PushScreen(); }
  ~ScreenKept() {
    CurrentAttr = attr_;
    PointerHidden hidden;
    PopScreen();
  }
  ScreenKept(const ScreenKept&) = delete;
  ScreenKept& operator=(const ScreenKept&) = delete;

 private:
  std::uint8_t attr_;
};

}  // namespace tui
