// The bytes that take the terminal for the program's screen and give it back as it
// was, for the capabilities the terminal has.
#pragma once

#include <string>

#include "tui/platform/terminal/terminal_capabilities.h"

namespace tui::platform {

// xterm's mouse reports: clicks, drags with a button held, in SGR form.
inline constexpr char MouseOn[] = "\x1b[?1000h\x1b[?1002h\x1b[?1006h";
inline constexpr char MouseOff[] = "\x1b[?1006l\x1b[?1002l\x1b[?1000l";
// Synchronized update (DEC private mode 2026): a terminal that knows it shows what
// comes between the two marks at once, never half of it.
inline constexpr char FrameBegin[] = "\x1b[?2026h";
inline constexpr char FrameEnd[] = "\x1b[?2026l";

// Taking the screen: the alternate screen where the terminal has one (entering it
// saves the shell's cursor). The renderer's clear follows it.
std::string TakeScreen(const TerminalCapabilities& caps);

// Giving it back: no mouse reports (where MouseOn), plain colours, the shell's
// screen and cursor position again (where there is an alternate screen), the
// cursor shown, and in the terminal's own shape where the program changed it
// (DECSCUSR 0).
std::string GiveBackScreen(const TerminalCapabilities& caps, bool mouseOn, bool shapeChanged);

// What a crash writes with async-signal-safe calls: the same, mouse reports off in
// any case, and a new line where the program's screen stays.
std::string CrashReset(const TerminalCapabilities& caps);

}  // namespace tui::platform
