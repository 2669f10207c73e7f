/*
 * Turns mouse driver calls into text-cell positions, button state and wheel notches. Init decides
 * Present, which the polling, showing and positioning methods check first; CallDriver stores the
 * raw answer in the shared fields, and Poll then converts them in place.
 */
#include "tui/mouse.h"

#include "tui/platform/platform.h"

namespace tui {

MouseDriver Mouse;

namespace {

// The button word of function 3 without the wheel's notches above it.
std::uint16_t ButtonBits(std::uint16_t bx) { return bx & 0x00FF; }

}  // namespace

void MouseDriver::Init(bool enable) {
  ClearState();
  if (enable) {
    CallDriver(0, 0, 0, 0);
    Present = Status != 0;
  } else {
    Present = false;
  }
}

void MouseDriver::ClearState() {
  Status = 0;
  Buttons = 0;
  Row = 0;
  Column = 0;
  ButtonDown = false;
  Wheel = 0;
}

void MouseDriver::CallDriver(std::uint16_t function, std::uint16_t b, std::uint16_t x,
                             std::uint16_t y) {
  const auto out = platform::Host().CallMouseDriver({function, b, x, y});
  Status = out.AX;
  Buttons = out.BX;
  Column = static_cast<std::int16_t>(out.CX);
  Row = static_cast<std::int16_t>(out.DX);
}

void MouseDriver::Poll() {
  if (!Present) return;
  CallDriver(3, 0, 0, 0);
  // From 8 units a cell, counted from 0, to cells counted from 1: a raw column of 632 becomes 80.
  Row = static_cast<std::int16_t>(Row / 8 + 1);
  Column = static_cast<std::int16_t>(Column / 8 + 1);
  // Taken before the mask below drops the high byte, which is signed: 0xFF01 gives Wheel -1 and
  // Buttons 1.
  Wheel = static_cast<std::int8_t>(Buttons >> 8);
  Buttons = ButtonBits(Buttons);
  ButtonDown = Buttons != 0;
}

bool MouseDriver::PollButton() {
  Poll();
  return ButtonDown;
}

// Asks the driver directly, so Row, Column and the other polled fields keep their values.
std::uint16_t MouseDriver::ButtonsHeld() {
  if (!Present) return 0;
  return ButtonBits(platform::Host().CallMouseDriver({3, 0, 0, 0}).BX);
}

void MouseDriver::WaitRelease() {
  if (!Present) return;
  while (ButtonBits(platform::Host().CallMouseDriver({3, 0, 0, 0}).BX) != 0) {
  }
}

void MouseDriver::Show() {
  if (!Present) return;
  platform::Host().CallMouseDriver({1, 0, 0, 0});
  ++ShowCount;
}

void MouseDriver::Hide() {
  if (!Present) return;
  platform::Host().CallMouseDriver({2, 0, 0, 0});
  --ShowCount;
}

// Calls are counted: after one Show and two Hides the count is -1, and two more Shows are needed.
bool MouseDriver::Visible() const { return ShowCount > 0; }

void MouseDriver::SetPosition(std::int16_t y, std::int16_t x) {
  if (!Present) return;
  CallDriver(4, 0, static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y));
  // The fields hold the raw values passed in until the next Poll.
  Column = x;
  Row = y;
}

}  // namespace tui
