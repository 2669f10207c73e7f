#include "tui/platform/terminal/terminal_capabilities.h"

#include <cstdlib>
#include <optional>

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

// A family name, or the family's name with a suffix after '-' or '.'.
bool OfFamily(const std::string& term, const std::string& family) {
  return term == family || StartsWith(term, (family + "-").c_str()) || StartsWith(term, (family + ".").c_str());
}

// xterm and mlterm have shown the 256-colour palette for many years, whatever their
// terminfo entries say (Debian's xterm and every ssh or mosh session from it set
// TERM=xterm, whose entry says 8). There, the 16 ANSI colours would put brown on the
// theme's dark yellow (#cdcd00 in xterm and mlterm), which leaves bright text
// unreadable. GNU screen reduces 256-colour output itself to what its outer
// terminal's entry claims: the exact colour where that one has 256, and otherwise
// its nearest ANSI colour (brown as red, on which the bright texts stay readable),
// never the dark yellow. A monochrome entry keeps the depth it names.
bool Colours256ByFamily(const std::string& term) {
  if (EndsWith(term, "-mono")) return false;
  return OfFamily(term, "xterm") || OfFamily(term, "mlterm") || term == "screen" || StartsWith(term, "screen.");
}

bool Colours256Named(const TerminalEnvironment& environment) {
  return EndsWith(environment.Term, "256color") || Colours256ByFamily(environment.Term);
}

// The depth the user chose with DIALSHIFT_COLORS, if any.
std::optional<ColourMode> ChosenColours(const TerminalEnvironment& environment) {
  if (environment.ColourChoice == "16") return ColourMode::Indexed16;
  if (environment.ColourChoice == "256") return ColourMode::Indexed256;
  if (environment.ColourChoice == "24bit") return ColourMode::TrueColour;
  return std::nullopt;
}

}  // namespace

TerminalEnvironment TerminalEnvironment::FromProcess() {
  TerminalEnvironment environment{Env("TERM"), Env("COLORTERM"), Env("NO_COLOR"), -1, Env("DIALSHIFT_COLORS")};
  // The terminfo entry is read only where the names leave the colours open: finding
  // and reading the file cost the start more than all the rest of this.
  if (!NoColour(environment) && !ChosenColours(environment) && !TrueColourNamed(environment) &&
      !Colours256Named(environment))
    environment.TerminfoColours = platform::TerminfoColours(environment.Term, TerminfoPlaces::FromProcess());
  return environment;
}

TerminalCapabilities TerminalCapabilities::Of(const TerminalEnvironment& environment) {
  const std::string& term = environment.Term;
  TerminalCapabilities caps;
  const std::optional<ColourMode> chosen = ChosenColours(environment);
  caps.Monochrome = !environment.NoColor.empty() || (!chosen && NoColour(environment));
  if (caps.Monochrome) {
    caps.Colours = ColourMode::Monochrome;
  } else if (chosen) {
    caps.Colours = *chosen;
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
  caps.HoldsLoneEsc = term == "screen" || StartsWith(term, "screen.");
  caps.LinuxConsole = StartsWith(term, "linux");
  return caps;
}

}  // namespace tui::platform
