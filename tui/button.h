// Buttons and button bars. A Button is a one-row label with a half-block drop shadow
// and a hot letter marked by "~". A ButtonBar owns an ordered list of buttons, moves
// a highlight over them and reports the 1-based number of the button pressed in
// Result; a pressed button runs nothing itself.
//
// A descendant bar may replace HandleEvent and Run and build on Result, Current,
// First, Last, the buttons' Next, and the selection helpers.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "tui/keyboard.h"
#include "tui/text.h"

namespace tui {

class Button {
 public:
  std::int16_t Row = 0;
  std::int16_t Col = 0;
  std::int16_t Width = 0;  // visible length of the label, fixed at construction
  Text Label;              // "~" in front of the hot letter
  bool Shown = false;
  bool Enabled = true;
  bool Pressed = false;
  std::uint8_t Attr = 0x2F;
  std::uint8_t HotAttr = 0x2C;
  std::uint8_t NormalAttr = 0x2F;  // bright white on green
  std::uint8_t SelectAttr = 0x70;  // black on light grey
  std::uint8_t HotColor = 0x0C;    // light red
  Text HotKey;                     // the hot letter upper-cased; empty without "~"
  Button* Next = nullptr;          // the bar's list; the bar owns the buttons
  Button* Prev = nullptr;

  Button() = default;
  Button(int row, int col, std::string_view label) { Init(row, col, label); }

  // True when the pointer, as last polled, is on the label of a shown, enabled button.
  virtual bool HitTest();
  // Follows a held mouse button, looking pressed while the pointer is on the label;
  // true when the mouse button is released over it.
  virtual bool TrackClick();
  virtual ~Button() = default;

  void Init(int row, int col, std::string_view label);
  void Draw();
  void Erase();
  void DrawPressed();
  void Release();
  void Flash();
  void SetColor(std::uint8_t attr);
  void SetLabel(std::string_view label);
  void Select();
  void Unselect();
  void SetHotKey(std::string_view s);
};

class ButtonBar : public Button {
 public:
  std::int16_t Result = 0;     // number of the button pressed last, 0 for none
  Button* Current = nullptr;   // the selected button
  Button* First = nullptr;
  Button* Last = nullptr;

  ButtonBar() { Init(); }
  ButtonBar(const ButtonBar&) = delete;
  ButtonBar& operator=(const ButtonBar&) = delete;
  ~ButtonBar() override = default;

  // Acts on one event from ReadKeyCode; true when a button was pressed (Result set).
  virtual bool HandleEvent(KeyCode& key);
  // Waits for events until Esc or a pressed button; Result tells which.
  virtual void Run();

  void Init();
  void AddButton(int row, int col, std::string_view label);
  void Done();
  void SelectNext();
  void SelectPrev();
  bool SelectNumber(int n);
  void FindHotKey(KeyCode& key);
  void Relabel(int n, std::string_view label);

 protected:
  // The N-th button as the bar counts (an N of 1 or less gives the first), or null.
  Button* NthButton(int n) const;
  // The 1-based number of a button of this bar, 0 for none.
  std::int16_t NumberOf(const Button* button) const;

 private:
  std::vector<std::unique_ptr<Button>> owned_;  // in the order of the list
};

}  // namespace tui
