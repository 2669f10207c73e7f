// What the terminal can show and report, decided once from the environment the
// program was started in: colours, the mouse, the cursor's shape, the alternate
// screen and synchronized updates.
//
// The environment goes in as a value, so every decision is testable without a
// terminal; the real terminal reads it from the process with FromProcess.
#pragma once

#include <string>

#include "tui/platform/terminal/renderer.h"

namespace tui::platform {

// The variables the decisions rest on, as set ("" when unset), and the colour count
// of TERM's terminfo entry.
struct TerminalEnvironment {
  std::string Term;       // TERM
  std::string ColorTerm;  // COLORTERM
  std::string NoColor;    // NO_COLOR: any value but "" asks for no colour
  int TerminfoColours = -1;  // "colors" of TERM's terminfo entry; -1 when unknown
  std::string ColourChoice;  // DIALSHIFT_COLORS: "16", "256" or "24bit" choose the colours

  static TerminalEnvironment FromProcess();
};

struct TerminalCapabilities {
  // No colour (NO_COLOR, or a terminal that shows none): the display reports
  // itself as monochrome, video mode 7, and attributes go out as a monochrome
  // adapter shows them.
  bool Monochrome = false;
  ColourMode Colours = ColourMode::Indexed16;
  // The terminal sends mouse reports when asked (xterm's 1000/1002/1006 modes).
  bool ReportsMice = true;
  // The terminal understands DECSCUSR (CSI n SP q) for the cursor's shape.
  bool CursorShapes = true;
  // The terminal has a second screen (DEC mode 1049) that leaves the shell's as it was.
  bool AlternateScreen = true;
  // By its name, the terminal takes the synchronized-update marks (mode 2026)
  // around large frames: it knows them, or parses DEC private modes it does not
  // know and ignores them without a word. st complains on its standard error for
  // every mark and does not answer the question that would tell. Where the
  // terminal answers that question (DECRQM), its answer decides instead.
  bool SynchronizedUpdates = true;
  // GNU screen holds a lone Esc until the next key and sends the two together.
  bool HoldsLoneEsc = false;
  // The Linux console, which shows code page 437 bytes as its font's glyphs only
  // after ESC ( U.
  bool LinuxConsole = false;

  int VideoMode() const { return Monochrome ? VideoModeMonochrome : VideoModeColour80; }

  static TerminalCapabilities Of(const TerminalEnvironment& environment);
};

}  // namespace tui::platform
