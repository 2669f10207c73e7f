// The mouse driver's registers: a cell packed for function 3, a position read back
// for function 4, the same on the terminal and the headless platform.
#include "tui/platform/mouse_registers.h"

#include <gtest/gtest.h>

#include "tui/platform/testing/headless.h"

namespace {

using tui::platform::CellOfPosition;
using tui::platform::MouseRegisters;
using tui::platform::PointerState;

TEST(MouseRegisters, FunctionThreePacksTheCellsTopLeftCorner) {
  const MouseRegisters out = PointerState({3, 9, 9, 9}, 2, {25, 80});
  EXPECT_EQ(out.AX, 3);
  EXPECT_EQ(out.BX, 2);
  EXPECT_EQ(out.CX, 632);
  EXPECT_EQ(out.DX, 192);
}

TEST(MouseRegisters, FunctionThreeGivesTheWheelsNotchesInTheHighByte) {
  struct Case {
    int wheel;
    std::uint16_t bx;
  } cases[] = {{0, 0x0001}, {1, 0x0101}, {3, 0x0301}, {-1, 0xFF01}, {-300, 0x8001}, {300, 0x7F01}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.wheel);
    EXPECT_EQ(PointerState({3, 0, 0, 0}, 1, {1, 1}, c.wheel).BX, c.bx);
  }
}

TEST(MouseRegisters, FunctionFourTakesTheCellOfThePositionOnTheScreen) {
  struct Case {
    std::uint16_t cx, dx;
    int row, col;
  } cases[] = {
      {0, 0, 1, 1},     {7, 7, 1, 1},          {8, 16, 3, 2},
      {639, 199, 25, 80},  // the last position on the screen
      {640, 200, 25, 80}, {0xFFFF, 0xFFFF, 25, 80},  // past it: the nearest cell
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.cx << "," << c.dx);
    const auto cell = CellOfPosition({4, 0, c.cx, c.dx});
    EXPECT_EQ(cell.Row, c.row);
    EXPECT_EQ(cell.Col, c.col);
  }
}

TEST(MouseRegisters, TheHeadlessDriverPutsThePointerOnTheScreen) {
  tui::platform::Headless host;
  host.CallMouseDriver({4, 0, 5000, 5000});
  const auto state = host.CallMouseDriver({3, 0, 0, 0});
  EXPECT_EQ(state.CX, 632);
  EXPECT_EQ(state.DX, 192);
}

}  // namespace
