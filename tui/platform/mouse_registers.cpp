#include "tui/platform/mouse_registers.h"

#include <algorithm>

#include "tui/platform/platform.h"

namespace tui::platform {

MouseRegisters PointerState(MouseRegisters in, std::uint16_t buttons, PointerCell cell) {
  in.BX = buttons;
  in.CX = static_cast<std::uint16_t>((cell.Col - 1) * 8);
  in.DX = static_cast<std::uint16_t>((cell.Row - 1) * 8);
  return in;
}

PointerCell CellOfPosition(const MouseRegisters& in) {
  return {std::clamp(in.DX / 8 + 1, 1, ScreenRows), std::clamp(in.CX / 8 + 1, 1, ScreenCols)};
}

}  // namespace tui::platform
