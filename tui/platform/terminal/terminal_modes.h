// The bytes that take the terminal for the program's screen and give it back as it
// was, for the capabilities the terminal has.
#pragma once

#include <string>

#include "tui/platform/terminal/terminal_capabilities.h"

namespace tui::platform {

// xterm's mouse reports: clicks, drags with a button held, in SGR form.
inline constexpr char MouseOn[] = "\x1b[?1000h\x1b[?1002h\x1b[?1006h";
inline constexpr char MouseOff[] = "\x1b[?1006l\x1b[?1002l\x1b[?1000l";

// Asked once, after the first screen: whether the terminal knows synchronized
// updates (DECRQM for mode 2026, answered CSI ? 2026 ; state $ y), then its primary
// device attributes (DA, answered CSI ? ... c), whose answer comes only once the
// terminal has shown everything sent before the request. A terminal answers in
// order, so an attributes answer with no mode answer before it means the terminal
// does not answer DECRQM.
inline constexpr char AskSyncMode[] = "\x1b[?2026$p";
inline constexpr char AskAttributes[] = "\x1b[c";

// Taking the screen: the alternate screen where the terminal has one (entering it
// saves the shell's cursor). The renderer's clear follows it.
std::string TakeScreen(const TerminalCapabilities& caps);

// Giving it back: no mouse reports (where MouseOn), plain colours, the shell's
// screen and cursor position again (where there is an alternate screen), the
// cursor shown, and in the terminal's own shape where the program changed it
// (DECSCUSR 0). The program's screen is erased and the cursor homed just before
// the alternate screen is left: unseen where there is one, and where a terminal
// has none though its name says so (mosh, screen without altscreen) what follows
// (the closing line, the shell's prompt, its "Stopped") stands on a clean screen.
std::string GiveBackScreen(const TerminalCapabilities& caps, bool mouseOn, bool shapeChanged);

// What a crash writes with async-signal-safe calls: the same, mouse reports off in
// any case, and a new line where the program's screen stays.
std::string CrashReset(const TerminalCapabilities& caps);

}  // namespace tui::platform
