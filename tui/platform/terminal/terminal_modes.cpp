/*
 * Builds the escape strings from the capabilities and flags alone, and leaves sending them to the
 * caller.
 */
#include "tui/platform/terminal/terminal_modes.h"

namespace tui::platform {

std::string TakeScreen(const TerminalCapabilities& caps) { return caps.AlternateScreen ? "\x1b[?1049h" : ""; }

std::string GiveBackScreen(const TerminalCapabilities& caps, bool mouseOn, bool shapeChanged) {
  std::string out = mouseOn ? MouseOff : "";
  // Precedes the erase because many terminals fill erased cells with the current background
  // colour.
  out += "\x1b[0m";
  if (caps.AlternateScreen) out += "\x1b[H\x1b[2J\x1b[?1049l";
  out += "\x1b[?25h";
  if (shapeChanged && caps.CursorShapes) out += "\x1b[0 q";
  return out;
}

std::string CrashReset(const TerminalCapabilities& caps) {
  // Even with both flags true, the shape reset still needs CursorShapes.
  std::string out = GiveBackScreen(caps, true, true);
  if (!caps.AlternateScreen) out += "\r\n";
  return out;
}

}  // namespace tui::platform
