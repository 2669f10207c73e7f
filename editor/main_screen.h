// The main screen's events: the button bar of six commands, the mouse on the list,
// the scroll bar and the title symbol, and the wheel over the list.
#pragma once

#include <cstdint>
#include <memory>

#include "tui/button.h"
#include "tui/keyboard.h"
#include "tui/text.h"

namespace editor {

class MainButtonBar : public tui::ButtonBar {
 public:
  tui::KeyCode Key;  // the key read by the last Run; after a mouse press, empty or set here

  // One event: a hot letter or Space chooses a button; a mouse press acts on the
  // buttons, the list, the scroll bar or the title symbol. Always true.
  bool HandleEvent(tui::KeyCode& key) override;
  // Waits for exactly one key, mouse press or turn of the wheel and handles it; Result
  // names the button chosen (0 for none) and Key keeps the key read (empty after the
  // mouse).
  void Run() override;

 private:
  void DragListEntry();
  void DragThumb();
};

extern std::unique_ptr<MainButtonBar> MainBar;

// The buttons by number, in the order they are added.
inline constexpr int UpDownButton = 1, NameButton = 2, LastOnButton = 3, TimesButton = 4,
                     SoundButton = 5, ExitButton = 6;

// The Sound button's label: it names the opposite of the present state.
tui::Text SoundLabel();
// Creates MainBar with its six buttons in column 68 and selects the first.
void BuildMainBar();
// The KeyCode that button N stands for; for any other N, MainBar's Key.
tui::KeyCode KeyForButton(int n);
// Passes of one event and one command each, until LastKey is 27 after a pass.
void RunMainLoop();

}  // namespace editor
