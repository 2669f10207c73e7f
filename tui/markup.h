// Decorated text on top of the screen's cell writes: colour markup, text with one
// stretch in a second attribute, frames from the table of nine frame styles, boxes
// with a shadow and an exploding opening, and the farewell wipe.
// Nothing here touches the mouse pointer: callers hide it around their drawing.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace tui {

// Text in which "~" and a colour letter set the foreground and "^" and a colour
// letter the background ("BGCRMYW" are colours 1 to 7, anything else black; an
// upper-case letter or a non-letter also sets the bright or blink bit). "~~" and
// "^^" write the marker itself; "^&" returns to CurrentAttr.
using ColorMarkup = std::string_view;

// The characters of a frame, clockwise from the top-left corner: top-left, top,
// top-right, right, bottom-right, bottom, bottom-left, left, then the interior
// fill. Eight characters leave the interior untouched.
using BoxStyle = std::string_view;

inline constexpr std::array<BoxStyle, 9> BoxStyles{
    BoxStyle{"\x20\x20\x20\x20\x20\x20\x20\x20\x20"},  // 0 no visible frame
    BoxStyle{"\xDA\xC4\xBF\xB3\xD9\xC4\xC0\xB3\x20"},  // 1 single line
    BoxStyle{"\xC9\xCD\xBB\xBA\xBC\xCD\xC8\xBA\x20"},  // 2 double line
    BoxStyle{"\xD5\xCD\xB8\xB3\xBE\xCD\xD4\xB3\x20"},  // 3 double top and bottom
    BoxStyle{"\xD6\xC4\xB7\xBA\xBD\xC4\xD3\xBA\x20"},  // 4 double sides
    BoxStyle{"\xDE\xDF\xDD\xDD\xDD\xDC\xDE\xDE\x20"},  // 5 half blocks
    BoxStyle{"\xDB\xDF\xDB\xDB\xDB\xDC\xDB\xDB\x20"},  // 6 full blocks, half-block edges
    BoxStyle{"\xDA\xC4\xB7\xBA\xBC\xCD\xD4\xB3\x20"},  // 7 raised
    BoxStyle{"\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\x20"},  // 8 solid blocks
};

// Writes the visible characters of Text from (Row, Col), at most one screen row of 80,
// starting in CurrentAttr and changing attributes as the markers say.
void WriteMarkup(int row, int col, ColorMarkup text);
// Writes Text from (Row, Col) starting in AttrA; each "~" switches to the other
// attribute and is not shown. Col 0 centres the visible text on the screen.
void WriteToggled(int row, int col, std::uint8_t attrA, std::uint8_t attrB, std::string_view text);
// A frame with its top-left corner at (Row, Col) in FrameAttr; a ninth style character
// fills the interior in FillAttr. Height 1 draws a row of top edge, Width 1 a column
// of right edge.
void DrawFrame(int row, int col, int height, int width, std::uint8_t fillAttr,
               std::uint8_t frameAttr, BoxStyle style);
// A box drawn with DrawFrame, optionally over a shadow (attribute 8, one row down and
// two columns right) and optionally opening from its centre; the opening sounds a
// rising tone when Sound is set.
void DrawBox(int top, int left, int height, int width, std::uint8_t fillAttr,
             std::uint8_t frameAttr, BoxStyle style, bool sound, bool shadow, bool explode);
// Writes Text centred on row 25 and wipes the screen upwards strip by strip, so that
// the text ends on row 1 above an empty screen; CurrentAttr 7, the cursor on row 2.
void FarewellWipe(std::string_view text);

}  // namespace tui
