// The characters of a run of screen cells, as the bytes the kit wrote there.
#pragma once

#include <string>

#include "tui/platform/platform.h"

namespace testing_support {

// Count cells from (row, col) onwards, running on into the next row past column 80.
inline std::string CellText(const tui::platform::CellBuffer& cells, int row, int col, int count) {
  std::string text;
  const int first = tui::platform::CellBuffer::Index(row, col);
  for (int k = 0; k < count; ++k) text.push_back(static_cast<char>(cells.Get(first + k).Ch));
  return text;
}

}  // namespace testing_support
