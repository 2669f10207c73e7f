// Any markup text, at any place the callers may pass, stays inside its row: WriteMarkup
// and WriteToggled never touch a cell of another row, and never crash.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "fuzz/headless_kit.h"
#include "tui/markup.h"
#include "tui/screen.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  auto& host = HeadlessKit();
  const int row = 1 + data[0] % 25;
  const int col = data[1] % 81;  // 0 centres WriteToggled
  const bool toggled = data[2] & 1;
  tui::CurrentAttr = data[3];
  std::string_view text(reinterpret_cast<const char*>(data + 4), std::min<std::size_t>(size - 4, 255));

  host.Screen().Cells().fill(tui::platform::ScreenCell{'.', 0x07});
  if (toggled) {
    tui::WriteToggled(row, col, 0x2F, 0xAF, text);
  } else {
    tui::WriteMarkup(row, col < 1 ? 1 : col, text);
  }
  for (int r = 1; r <= 25; ++r) {
    if (r == row) continue;
    for (int c = 1; c <= 80; ++c) {
      const auto cell = host.Screen().At(r, c);
      if (cell.Ch != '.' || cell.Attr != 0x07) std::abort();
    }
  }
  return 0;
}
