// Test fixtures that run the kit on a headless platform, with the kit's state fresh.
#pragma once

#include <gtest/gtest.h>

#include "tui/mouse.h"
#include "tui/platform/testing/headless.h"
#include "tui/screen.h"

namespace testing_support {

// Makes Host the platform in use and gives the kit its first state, as the program's
// start does, and the mouse driver object too, which outlives every test.
inline void StartKitOn(tui::platform::Headless& host) {
  tui::platform::UseHost(host);
  tui::Mouse = tui::MouseDriver{};
  tui::DetectVideo();
  tui::StartKit();
  host.SpeakerLog.clear();
}

template <class HostType>
class KitFixture : public ::testing::Test {
 protected:
  void SetUp() override { StartKitOn(host); }

  HostType host;
};

using KitTest = KitFixture<tui::platform::Headless>;

}  // namespace testing_support
