// A headless host for tests that watch the program while it runs. It checks the
// pointer rule (the screen never changes while the mouse pointer is shown) and lets
// a test look at the screen at every mouse poll, key test, key read and wait, while
// a modal loop runs.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "tui/platform/testing/headless.h"

namespace testing_support {

class WatchingHost : public tui::platform::Headless {
 public:
  int WritesWhilePointerShown = 0;
  std::function<void(std::uint16_t buttons)> OnPoll;
  std::function<void()> OnDelay;
  std::function<void()> OnKeyTest;
  std::function<void()> OnKeyRead;

  tui::platform::MouseRegisters CallMouseDriver(tui::platform::MouseRegisters in) override {
    if (DriverShowLevel >= 0 && Screen().Cells() != shownScreen_) ++WritesWhilePointerShown;
    const auto out = Headless::CallMouseDriver(in);
    if (DriverShowLevel >= 0) shownScreen_ = Screen().Cells();
    if (in.AX == 3 && OnPoll) OnPoll(out.BX);
    return out;
  }
  bool KeyWaiting() override {
    if (OnKeyTest) OnKeyTest();
    return Headless::KeyWaiting();
  }
  std::uint8_t ReadKey() override {
    if (OnKeyRead) OnKeyRead();
    return Headless::ReadKey();
  }
  void Delay(unsigned ms) override {
    if (OnDelay) OnDelay();
    Headless::Delay(ms);
  }
  // True when the screen changed after the pointer was last shown and is still shown.
  bool ScreenChangedSinceShown() {
    return DriverShowLevel >= 0 && Screen().Cells() != shownScreen_;
  }
  // The 25 rows of the screen, each followed by a new line.
  std::string ScreenText() const {
    std::string text;
    for (int row = 1; row <= tui::platform::ScreenRows; ++row) text += RowText(row) + "\n";
    return text;
  }

 private:
  std::array<tui::platform::ScreenCell, tui::platform::ScreenCellCount> shownScreen_{};
};

}  // namespace testing_support
