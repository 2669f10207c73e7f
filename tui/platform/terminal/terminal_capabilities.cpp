#include "tui/platform/terminal/terminal_capabilities.h"

#include <cstdlib>

#include "tui/platform/terminal/terminfo.h"

namespace tui::platform {

namespace {

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

bool EndsWith(const std::string& text, const std::string& suffix) {
  return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Terminals that show no colour and report no mouse.
bool PlainTerminal(const std::string& term) {
  return term.empty() || term == "dumb" || StartsWith(term, "vt100") || StartsWith(term, "vt102") ||
         StartsWith(term, "vt220");
}

bool St(const std::string& term) { return term == "st" || StartsWith(term, "st-"); }

bool NoColour(const TerminalEnvironment& environment) {
  return !environment.NoColor.empty() || PlainTerminal(environment.Term);
}

bool TrueColourNamed(const TerminalEnvironment& environment) {
  return environment.ColorTerm == "truecolor" || environment.ColorTerm == "24bit";
}

bool Colours256Named(const TerminalEnvironment& environment) { return EndsWith(environment.Term, "256color"); }

}  // namespace

TerminalEnvironment TerminalEnvironment::FromProcess() {
  TerminalEnvironment environment{Env("TERM"), Env("COLORTERM"), Env("NO_COLOR")};
  // The terminfo entry is read only where the names leave the colours open: finding
  // and reading the file cost the start more than all the rest of this.
  if (!NoColour(environment) && !TrueColourNamed(environment) && !Colours256Named(environment))
    environment.TerminfoColours = platform::TerminfoColours(environment.Term, TerminfoPlaces::FromProcess());
  return environment;
}

TerminalCapabilities TerminalCapabilities::Of(const TerminalEnvironment& environment) {
  const std::string& term = environment.Term;
  TerminalCapabilities caps;
  caps.Monochrome = NoColour(environment);
  if (caps.Monochrome) {
    caps.Colours = ColourMode::Monochrome;
  } else if (TrueColourNamed(environment)) {
    caps.Colours = ColourMode::TrueColour;
  } else if (Colours256Named(environment) || environment.TerminfoColours >= 256) {
    caps.Colours = ColourMode::Indexed256;
  }
  // The Linux console has colours but no mouse reports, no DECSCUSR and no second
  // screen; the plain terminals have none of these either.
  const bool xtermLike = !PlainTerminal(term) && !StartsWith(term, "linux");
  caps.ReportsMice = xtermLike;
  caps.CursorShapes = xtermLike;
  caps.AlternateScreen = xtermLike;
  caps.SynchronizedUpdates = xtermLike && !St(term);
  return caps;
}

}  // namespace tui::platform
