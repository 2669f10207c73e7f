// The headless platform with the kit started on it, once per fuzzing process: every
// input runs on the same screen, as one program run draws over its own screen.
#pragma once

#include "tui/platform/testing/headless.h"
#include "tui/screen.h"

inline tui::platform::Headless& HeadlessKit() {
  static tui::platform::Headless host;
  static const bool started = (tui::platform::UseHost(host), tui::StartKit(), true);
  (void)started;
  return host;
}
