// One cell of the 80x25 text screen and the grid of them that the kit draws into:
// all the kit's globals need of the platform.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace tui::platform {

inline constexpr int ScreenRows = 25;
inline constexpr int ScreenCols = 80;
inline constexpr int ScreenCellCount = ScreenRows * ScreenCols;

// One cell of the text screen: a code page 437 character and a PC text attribute
// (bits 0-3 foreground, 4-6 background, 7 blink).
struct ScreenCell {
  std::uint8_t Ch = ' ';
  std::uint8_t Attr = 7;
  friend bool operator==(const ScreenCell&, const ScreenCell&) = default;
};

// The 80x25 grid the kit draws into, row by row from (1, 1). The platform shows it;
// the terminal sends only what changed since its last flush.
class CellBuffer {
 public:
  // 1-based row and column; cell (r, c) is index (r - 1) * 80 + c - 1.
  ScreenCell& At(int row, int col) { return cells_[Index(row, col)]; }
  const ScreenCell& At(int row, int col) const { return cells_[Index(row, col)]; }
  // Linear access for operations that run on past column 80 into the next row.
  // An index outside the screen is ignored on write and reads as a blank.
  void Set(int index, ScreenCell cell) {
    if (index >= 0 && index < ScreenCellCount) cells_[static_cast<std::size_t>(index)] = cell;
  }
  ScreenCell Get(int index) const {
    if (index >= 0 && index < ScreenCellCount) return cells_[static_cast<std::size_t>(index)];
    return ScreenCell{};
  }
  std::array<ScreenCell, ScreenCellCount>& Cells() { return cells_; }
  const std::array<ScreenCell, ScreenCellCount>& Cells() const { return cells_; }

  static int Index(int row, int col) { return (row - 1) * ScreenCols + (col - 1); }

 private:
  std::array<ScreenCell, ScreenCellCount> cells_{};
};

}  // namespace tui::platform
