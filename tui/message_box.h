// The kit's one modal question: a framed, shadowed box centred on the screen with
// lines of text (";" separates them) and a row of choice buttons (";" separates the
// choices, "~" marks a hot letter). Returns the 1-based choice, 0 for Esc.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "tui/text.h"

namespace tui {

inline constexpr int MaxChoices = 10;
// The box's colours: frame and interior bright white on brown, text yellow on brown.
inline constexpr std::uint8_t MessageBoxAttr = 0x6F;
inline constexpr std::uint8_t MessageTextAttr = 0x6E;

Text PadLabel(std::string_view s);
std::int16_t MessageBox(std::string_view text, std::string_view choices);
// The same box with its lines given one by one: a ";" in a line is shown as it is,
// so a text the user typed cannot split the box into more lines.
std::int16_t MessageBoxOfLines(const std::vector<Text>& lines, std::string_view choices);
// A message box's text as one line: its lines, each without the blanks around it,
// joined by single blanks. A long file name is kept whole: no 255-character text
// limit applies here.
std::string MessageLine(std::string_view text);

}  // namespace tui
