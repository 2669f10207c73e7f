// The main screen's events: the button bar of six commands, the mouse on the list,
// the scroll bar and the title symbol.
#pragma once

#include <cstdint>
#include <memory>

#include "tui/button.h"
#include "tui/keyboard.h"

namespace editor {

class MainButtonBar : public tui::ButtonBar {
 public:
  tui::KeyCode Key;  // the key read by the last Run; after a mouse press, empty or set here

  bool HandleEvent(tui::KeyCode& key) override;
  void Run() override;
};

extern std::unique_ptr<MainButtonBar> MainBar;

tui::KeyCode KeyForButton(int n);

}  // namespace editor
