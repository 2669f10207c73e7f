// Keyboard input: key codes as the PC keyboard gives them, and the one wait that
// takes a key, a mouse button or a turn of the mouse wheel.
#pragma once

#include <cstdint>
#include <string>

namespace tui {

// One character for an ordinary key, NUL and the scan code for an extended key,
// empty when a mouse button or the wheel ended the wait.
using KeyCode = std::string;

// Scan codes the system uses.
namespace scan {
inline constexpr std::uint8_t AltBackspace = 14, ShiftTab = 15;
inline constexpr std::uint8_t F1 = 59, F2 = 60, F3 = 61, F4 = 62, F5 = 63, F6 = 64, F7 = 65,
                              F8 = 66, F9 = 67, F10 = 68;
inline constexpr std::uint8_t Home = 71, Up = 72, PgUp = 73, Left = 75, Right = 77, End = 79,
                              Down = 80, PgDn = 81, Ins = 82, Del = 83;
inline constexpr std::uint8_t CtrlEnd = 117, CtrlPgDn = 118, CtrlHome = 119, CtrlPgUp = 132;
}  // namespace scan

// The two-character code of an extended key.
inline KeyCode ExtendedKey(std::uint8_t scanCode) {
  return KeyCode{'\0', static_cast<char>(scanCode)};
}
inline KeyCode CharKey(std::uint8_t ch) { return KeyCode(1, static_cast<char>(ch)); }

// Whether a key byte waits to be read, including the scan code of an extended key
// between its two reads.
bool KeyWaiting();
// Waits for a key and returns one byte of it (0, then the scan code, for an extended
// key); stores the byte in LastKey.
std::uint8_t ReadKeyByte();
// Drops the keys typed ahead, then waits for a new key, a mouse button or a turn of
// the wheel. After a turn of the wheel Key is empty, Mouse.ButtonDown false and
// Mouse.Wheel not 0: a loop that does not look at the wheel sees nothing it acts on.
void ReadKeyCode(KeyCode& key);

}  // namespace tui
