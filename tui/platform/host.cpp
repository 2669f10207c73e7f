#include <stdexcept>

#include "tui/platform/platform.h"

namespace tui::platform {

namespace {
// The platform in use; set once by the program's entry or by a test.
Platform* current = nullptr;
}  // namespace

Platform& Host() {
  if (current == nullptr) throw std::logic_error("no platform chosen");
  return *current;
}

void UseHost(Platform& platform) { current = &platform; }

}  // namespace tui::platform
