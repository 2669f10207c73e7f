#include "editor/finish.h"

#include <cstdlib>

#include "tui/globals.h"
#include "tui/mouse.h"
#include "tui/screen.h"

namespace editor {

void Finish(int code) {
  tui::CurrentAttr = 7;
  if (tui::Mouse.Visible()) tui::Mouse.Hide();
  tui::ShowCursor();
  if (code != 0) tui::ClearScreen();
  tui::platform::Host().Exit(code);
  std::abort();  // not reached: Exit never returns
}

}  // namespace editor
