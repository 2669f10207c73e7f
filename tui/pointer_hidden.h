// Hides the mouse pointer for the life of the object, around direct cell writes.
// The pairs nest, as the driver counts them.
#pragma once

#include "tui/mouse.h"

namespace tui {

class PointerHidden {
 public:
  PointerHidden() { Mouse.Hide(); }
  ~PointerHidden() { Mouse.Show(); }
  PointerHidden(const PointerHidden&) = delete;
  PointerHidden& operator=(const PointerHidden&) = delete;
};

}  // namespace tui
