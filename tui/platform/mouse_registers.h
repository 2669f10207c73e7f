// The registers of the mouse driver (interrupt 33h) and how a pointer's text cell
// is packed into them and read out of them, the same for every platform.
#pragma once

#include <cstdint>

namespace tui::platform {

// The registers of one call of the driver: function in AX, buttons in BX,
// horizontal position in CX, vertical position in DX. Positions are in eighths of a
// text cell (0..639 across, 0..199 down).
struct MouseRegisters {
  std::uint16_t AX = 0;
  std::uint16_t BX = 0;
  std::uint16_t CX = 0;
  std::uint16_t DX = 0;
};

// A text cell, 1-based.
struct PointerCell {
  int Row = 1, Col = 1;
};

// The answer of function 3 to In: the buttons held, the wheel's notches since the
// last answer, and the pointer's cell as the position of its top-left corner.
MouseRegisters PointerState(MouseRegisters in, std::uint16_t buttons, PointerCell cell, int wheel = 0);
// Notches added up as the driver keeps them: within a signed byte.
int AddWheelNotches(int total, int notches);
// The cell that function 4 puts the pointer on: the one holding the position in
// CX and DX, or the nearest cell of the screen to it.
PointerCell CellOfPosition(const MouseRegisters& in);

}  // namespace tui::platform
