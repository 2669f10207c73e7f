/*
 * Converts between 1-based text cells and the driver's positions, eight to a cell.
 */
#include "tui/platform/mouse_registers.h"

#include <algorithm>

#include "tui/platform/platform.h"

namespace tui::platform {

MouseRegisters PointerState(MouseRegisters in, std::uint16_t buttons, PointerCell cell, int wheel) {
  // Clamped before the cast: 200 notches stay 127 instead of wrapping to -56.
  const auto notches = static_cast<std::uint8_t>(static_cast<std::int8_t>(AddWheelNotches(0, wheel)));
  // One notch of -1 puts 0xFF in the high byte.
  in.BX = static_cast<std::uint16_t>((buttons & 0x00FF) | (notches << 8));
  in.CX = static_cast<std::uint16_t>((cell.Col - 1) * 8);
  in.DX = static_cast<std::uint16_t>((cell.Row - 1) * 8);
  return in;
}

int AddWheelNotches(int total, int notches) { return std::clamp(total + notches, -128, 127); }

PointerCell CellOfPosition(const MouseRegisters& in) {
  // CX 15 gives 15 / 8 + 1, column 2.
  return {std::clamp(in.DX / 8 + 1, 1, ScreenRows), std::clamp(in.CX / 8 + 1, 1, ScreenCols)};
}

}  // namespace tui::platform
