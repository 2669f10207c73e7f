// The command layer: one KeyCode per pass of the main loop, and the commands that
// move the cursor and carry entries through the list.
#pragma once

#include <cstdint>

#include "editor/sorting.h"
#include "tui/keyboard.h"

namespace editor {

void DispatchKey(const tui::KeyCode& key);
void SwapEntries(int a, int b);
void MoveEntry(int from, int to);
void SortCommand(SortOrder order);
void ToggleCarry();
void StepDown();
void StepUp();
void PageUp();
void PageDown();
void ScrollViewDown();
void ScrollViewUp();
void ToTopOfPage();
void ToBottomOfPage();
void ToFirstEntry();
void ToLastEntry();
void ToggleSound();
// Makes N the cursor line and brings it onto the page, without drawing.
void GoToLine(int n);
// Draws the page from TopLine, then the cursor line in its highlight.
void RedrawPageAndCursor();

}  // namespace editor
