// Screen access: clipped text writes, rectangle fills, centred writes, scrolling,
// the cursor shape, the snapshot stack, and the kit's two start-up steps.
// Coordinates are 1-based (Row, Col). Nothing here tests coordinates or touches
// the mouse pointer, except PushScreen and PopScreen.
#pragma once

#include <cstdint>
#include <string_view>

#include "tui/globals.h"

namespace tui {

// Writes Text from (Row, Col) rightwards in Attr; stops after column 80.
void WriteAt(int row, int col, std::uint8_t attr, std::string_view text);
// Sets the attribute of every cell of the rectangle; characters stay.
void FillAttr(int row, int col, int height, int width, std::uint8_t attr);
// Writes Ch in Attr into every cell of the rectangle.
void FillCells(int row, int col, int height, int width, std::uint8_t attr, std::uint8_t ch);
// Writes Text on Row, its first character at column (Left + Right + 1 - Len) div 2.
void CentreWrite(int row, int left, int right, std::uint8_t attr, std::string_view text);
// Scrolls the rectangle up (Down false) or down by Lines rows; opened rows are blanks
// in Attr. Lines 0 blanks the whole rectangle.
void ScrollRegion(int top, int left, int height, int width, int lines, bool down,
                  std::uint8_t attr);
void HideCursor();
void ShowCursor();
// The console's own services: clear the whole screen in CurrentAttr, place the cursor.
void ClearScreen();
void GotoRowCol(int row, int col);

void PushScreen();
void PopScreen();
void SaveRegion(int row, int col, int height, int width, Snapshot& snapshot);
void RestoreRegion(int row, int col, int height, int width, const Snapshot& snapshot);

// Start-up: DetectVideo decides Monochrome and SnowGuard; StartKit gives the kit's
// state its first values. Both run before the program's body.
void DetectVideo();
void StartKit();

// Reading the screen back (for the drawing code that needs it, and for tests).
ScreenCell CellAt(int row, int col);

}  // namespace tui
