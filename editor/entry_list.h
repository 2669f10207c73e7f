// The entry list on the main screen: the frame, title and path lines, the numbered
// list lines with the cursor bar, and the scroll bar. It draws; it decides nothing
// about moving entries.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "tui/text.h"

namespace editor {

inline constexpr int PageRows = 18;
inline constexpr int FirstListRow = 6;
inline constexpr std::uint8_t ListAttr = 30;

struct ListViewState {
  std::int16_t TopLine = 1;         // entry on the first list row
  std::int16_t CursorLine = 1;      // entry under the cursor bar
  std::int16_t VisibleRows = 0;     // min(Count, 18), fixed after loading
  bool Carrying = false;            // an entry travels with the cursor
  std::uint16_t HighlightAttr = 0;  // CarryAttr while Carrying, else BarAttr
};

extern ListViewState ListView;
// The two cursor-line attributes of the colour scheme, set once at start-up.
extern std::uint8_t BarAttr;
extern std::uint8_t CarryAttr;

// Sets BarAttr and CarryAttr for the colour (79, 95) or monochrome (112, 112) scheme.
void ChooseScheme(bool monochrome);

void DrawMainFrame();
void DrawEntryLine(std::uint8_t attr, std::int16_t n);
void DrawPage(std::int16_t t);
void ShiftTop(int delta);
int ScrollBarPos(int n);
void DrawScrollBar(int p);
void UpdateScrollBar(int n);
tui::Text FormatLastOn(std::string_view d);

// A host path (the locale's UTF-8) as code page 437 for the path line: "?" for a
// character without a CP437 form and for any control character.
std::string PathForDisplay(std::string_view hostPath);

}  // namespace editor
