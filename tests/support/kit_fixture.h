// A test fixture that runs the kit on the headless platform, with a fresh kit state.
#pragma once

#include <gtest/gtest.h>

#include "tui/platform/headless.h"
#include "tui/screen.h"

namespace testing_support {

class KitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tui::platform::UseHost(host);
    tui::DetectVideo();
    tui::StartKit();
    host.SpeakerLog.clear();
  }

  tui::platform::Headless host;
};

}  // namespace testing_support
