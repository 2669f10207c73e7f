// The cell grid as escape sequences for a terminal.
//
// The renderer keeps a front buffer of what the terminal shows now and, on each
// Render, produces the bytes that bring the terminal to the new grid: only the cells
// that changed, with the cheapest cursor move between runs of them, and each cell's
// colours in the terminal's colour mode. It does no I/O, so a whole frame is one
// string the caller writes in one go. Every glyph goes out as its GlyphEncoding says
// (UTF-8 of its code page 437 symbol unless told otherwise), with the G0 designation
// it needs; no byte below 32 ever goes out outside an escape sequence.
//
// A frame that changes more than two rows can be seen half drawn (tearing): where
// the terminal knows synchronized updates (DEC private mode 2026), such a frame goes
// out between its marks, which make the terminal show it whole. A frame of one or
// two rows (a cursor step) cannot tear, and goes out without them.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>

#include "tui/platform/platform.h"
#include "tui/platform/terminal/glyph_encoding.h"

namespace tui::platform {

enum class ColourMode {
  Indexed16,   // the 16 ANSI colours: SGR 30-37/90-97 and 40-47, blink as SGR 5
  Indexed256,  // each PC colour as the nearest fixed colour of the 256-colour palette
  TrueColour,  // the exact VGA palette as 24-bit colours
  Monochrome,  // as a monochrome adapter shows attributes: intense, underline, reverse, blink
};

// The VGA text palette as 0xRRGGBB; colour 6 is brown, not dark yellow.
inline constexpr std::uint32_t VgaPalette[16] = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

// Each PC colour as the entry of the 256-colour palette nearest to its VGA colour:
// from the 6x6x6 cube (16 + 36r + 6g + b, levels 0, 95, 135, 175, 215, 255) and the
// grey ramp (232 + k, level 8 + 10k), by the squared distance of the red, green and
// blue levels. Entries 0-15 are left out: their look is the terminal theme's.
inline constexpr std::uint8_t Xterm256OfPc[16] = {
    16,   // black        #000000
    19,   // blue         #0000AF
    34,   // green        #00AF00
    37,   // cyan         #00AFAF
    124,  // red          #AF0000
    127,  // magenta      #AF00AF
    130,  // brown        #AF5F00
    248,  // light grey   #A8A8A8 (grey ramp; the cube's #AFAFAF, 145, is farther)
    240,  // dark grey    #585858 (grey ramp)
    63,   // light blue   #5F5FFF
    83,   // light green  #5FFF5F
    87,   // light cyan   #5FFFFF
    203,  // light red    #FF5F5F
    207,  // light magenta #FF5FFF
    227,  // yellow       #FFFF5F
    231,  // white        #FFFFFF
};

// The text cursor as the program asked for it.
struct CursorState {
  int Row = 1, Col = 1;
  bool Visible = true;
  friend bool operator==(const CursorState&, const CursorState&) = default;
};

// Synchronized update: a terminal that knows it shows what comes between the two
// marks at once, never half of it.
inline constexpr char FrameBegin[] = "\x1b[?2026h";
inline constexpr char FrameEnd[] = "\x1b[?2026l";

class Renderer {
 public:
  // Frames that change more rows than this go out between the synchronized-update marks.
  static constexpr int RowsThatCannotTear = 2;

  explicit Renderer(ColourMode mode, GlyphEncoding encoding = GlyphEncoding::Utf8())
      : mode_(mode), encoding_(std::move(encoding)) {}

  // Forget what the terminal shows: the next Render paints every cell and sets
  // colours and cursor from scratch.
  void Invalidate();
  // The bytes that clear the terminal in the pen of attribute 7, the PC's cleared
  // screen; from then on the renderer knows every cell shows a blank in 7, so the
  // next Render sends only the cells that differ from it.
  std::string Clear();
  // Show only the first Rows rows (a terminal of 24 rows): the rest is never sent,
  // and changes there damage nothing. The next Render paints everything.
  void ShowRows(int rows);
  int Rows() const { return rows_; }
  // Whether the rows shown of Cells differ from what the terminal shows.
  bool Damaged(const CellBuffer& cells) const;
  // The bytes that make the terminal show Cells and the cursor.
  std::string Render(const CellBuffer& cells, const CursorState& cursor);
  // The same bytes added to the end of Out, so a buffer kept from frame to frame
  // holds them without growing again; between the synchronized-update marks when
  // SyncMarks and the frame changes more than two rows.
  void RenderOnto(std::string& out, const CellBuffer& cells, const CursorState& cursor, bool syncMarks = false);

  ColourMode Mode() const { return mode_; }
  const GlyphEncoding& Encoding() const { return encoding_; }
  // Glyphs in another encoding from now on; the next Render paints everything.
  void SetEncoding(GlyphEncoding encoding);

  // For asking where the terminal's cursor goes after one glyph: a move to (Row, Col)
  // and the glyph Code in the pen of attribute 7. The cell, and the one after it where
  // a wide glyph would spill, differ from Cells from then on, so the next Render
  // paints them again.
  std::string Probe(const CellBuffer& cells, int row, int col, std::uint8_t code);

 private:
  void MoveTo(std::string& out, int row, int col, const CellBuffer& cells);
  void SetPen(std::string& out, std::uint8_t attr);
  void AppendGlyph(std::string& out, const EncodedGlyph& glyph);
  // How many of the rows shown differ from what the terminal shows.
  int RowsDamaged(const CellBuffer& cells) const;

  ColourMode mode_;
  GlyphEncoding encoding_;
  // Whether G0 holds DEC special graphics now; unknown after Invalidate.
  bool decActive_ = false;
  bool setKnown_ = false;
  int rows_ = ScreenRows;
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
