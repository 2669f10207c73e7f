// The cell grid as escape sequences for a terminal.
//
// The renderer keeps a front buffer of what the terminal shows now and, on each
// Render, produces the bytes that bring the terminal to the new grid: only the cells
// that changed, with the cheapest cursor move between runs of them, and each cell's
// colours in the terminal's colour mode. It does no I/O, so a whole frame is one
// string the caller writes in one go. Every glyph goes out as UTF-8 of its code page
// 437 symbol; no byte below 32 ever goes out outside an escape sequence.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "tui/platform/platform.h"

namespace tui::platform {

enum class ColourMode {
  Indexed16,   // the 16 ANSI colours: SGR 30-37/90-97 and 40-47, blink as SGR 5
  TrueColour,  // the exact VGA palette as 24-bit colours
  Monochrome,  // as a monochrome adapter shows attributes: intense, underline, reverse, blink
};

// The text cursor as the program asked for it.
struct CursorState {
  int Row = 1, Col = 1;
  bool Visible = true;
  friend bool operator==(const CursorState&, const CursorState&) = default;
};

class Renderer {
 public:
  explicit Renderer(ColourMode mode) : mode_(mode) {}

  // Forget what the terminal shows: the next Render paints every cell and sets
  // colours and cursor from scratch.
  void Invalidate();
  // The bytes that clear the terminal in the pen of attribute 7, the PC's cleared
  // screen; from then on the renderer knows every cell shows a blank in 7, so the
  // next Render sends only the cells that differ from it.
  std::string Clear();
  // Whether Cells differ from what the terminal shows.
  bool Damaged(const CellBuffer& cells) const;
  // The bytes that make the terminal show Cells and the cursor.
  std::string Render(const CellBuffer& cells, const CursorState& cursor);

  ColourMode Mode() const { return mode_; }

 private:
  void MoveTo(std::string& out, int row, int col, const CellBuffer& cells);
  void SetPen(std::string& out, std::uint8_t attr);
  void AppendPenDifference(std::string& out, std::uint8_t from, std::uint8_t to);
  void AppendFullPen(std::string& out, std::uint8_t attr);

  ColourMode mode_;
  std::array<ScreenCell, ScreenCellCount> front_{};
  bool frontValid_ = false;
  // The terminal's cursor and pen; unknown after Invalidate and after a write into
  // the last column (where terminals differ on pending wraps).
  int row_ = 0, col_ = 0;
  bool positionKnown_ = false;
  std::uint8_t pen_ = 0;
  bool penKnown_ = false;
  bool cursorVisible_ = true;
  bool cursorVisibilityKnown_ = false;
};

}  // namespace tui::platform
