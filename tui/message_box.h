// The kit's one modal question: a framed, shadowed box centred on the screen with
// lines of text (";" separates them) and a row of choice buttons (";" separates the
// choices, "~" marks a hot letter). Returns the 1-based choice, 0 for Esc.
#pragma once

#include <cstdint>
#include <string_view>

#include "tui/text.h"

namespace tui {

inline constexpr int MaxChoices = 10;

Text PadLabel(std::string_view s);
std::int16_t MessageBox(std::string_view text, std::string_view choices);
// A message box's text as one line: its lines, each without the blanks around it,
// joined by single blanks. A long file name is kept whole: no 255-character text
// limit applies here.
std::string MessageLine(std::string_view text);

}  // namespace tui
