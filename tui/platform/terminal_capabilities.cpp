/*
 * Reads three environment variables and derives from them what the terminal can show and report.
 * FromProcess takes the snapshot; Of works on that snapshot alone, so it can be given made-up
 * values.
 */
#include "tui/platform/terminal_capabilities.h"

#include <cstdlib>

namespace tui::platform {

namespace {

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  // An unset variable and an empty one both become "", so NO_COLOR set to nothing leaves colours
  // on.
  return value ? value : "";
}

bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// Terminals that show no colour and report no mouse.
bool PlainTerminal(const std::string& term) {
  return term.empty() || term == "dumb" || StartsWith(term, "vt100") || StartsWith(term, "vt102") ||
         StartsWith(term, "vt220");
}

}  // namespace

TerminalEnvironment TerminalEnvironment::FromProcess() {
  return {Env("TERM"), Env("COLORTERM"), Env("NO_COLOR")};
}

TerminalCapabilities TerminalCapabilities::Of(const TerminalEnvironment& environment) {
  const std::string& term = environment.Term;
  TerminalCapabilities caps;
  // NO_COLOR outranks COLORTERM but touches colours only: mouse reports and cursor shapes below
  // depend on TERM alone.
  caps.Monochrome = !environment.NoColor.empty() || PlainTerminal(term);
  if (caps.Monochrome) {
    caps.Colours = ColourMode::Monochrome;
  } else if (environment.ColorTerm == "truecolor" || environment.ColorTerm == "24bit") {
    caps.Colours = ColourMode::TrueColour;
  }
  // The Linux console has colours but neither mouse reports nor DECSCUSR.
  const bool xtermLike = !PlainTerminal(term) && !StartsWith(term, "linux");
  caps.ReportsMice = xtermLike;
  caps.CursorShapes = xtermLike;
  return caps;
}

}  // namespace tui::platform
