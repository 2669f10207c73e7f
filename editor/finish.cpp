/*
 * Restores the console state before the exit call, which never returns.
 */
#include "editor/finish.h"

#include "tui/globals.h"
#include "tui/host.h"
#include "tui/mouse.h"
#include "tui/screen.h"

namespace editor {

void Finish(int code) {
  // Set first, because the clear below uses it.
  tui::CurrentAttr = 7;
  if (tui::Mouse.Visible()) tui::Mouse.Hide();
  tui::ShowCursor();
  if (code != 0) tui::ClearScreen();
  tui::ExitProgram(code);
}

}  // namespace editor
