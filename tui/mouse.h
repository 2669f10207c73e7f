// The mouse driver interface: a polled object with one global instance, Mouse.
// When no driver is present, or the mouse is switched off, every operation does nothing.
// The wheel comes with the position and the buttons (function 3, as the CuteMouse
// wheel extension gives it): Poll keeps the notches in Wheel; ButtonsHeld and
// WaitRelease answer and wait for the buttons alone, and the notches they see are
// dropped, as a wheel turned while a button is held does nothing.
#pragma once

#include <cstdint>

namespace tui {

class MouseDriver {
 public:
  std::int16_t ShowCount = 0;
  std::uint16_t Status = 0;
  std::uint16_t Buttons = 0;
  std::int16_t Row = 0;
  std::int16_t Column = 0;
  bool ButtonDown = false;
  bool Present = false;
  // After Poll: the notches the wheel turned since the driver was last asked,
  // positive toward the user (down). Cleared with the other polled fields.
  std::int16_t Wheel = 0;

  void Init(bool enable);
  void ClearState();
  void CallDriver(std::uint16_t function, std::uint16_t b, std::uint16_t x, std::uint16_t y);
  void Poll();
  bool PollButton();
  std::uint16_t ButtonsHeld();
  void WaitRelease();
  void Show();
  void Hide();
  bool Visible() const;
  void SetPosition(std::int16_t y, std::int16_t x);
};

extern MouseDriver Mouse;

}  // namespace tui
