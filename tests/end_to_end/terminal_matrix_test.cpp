// The whole program under the terminals it is meant for: for each TERM (and colour
// setting, and size) the keys of the key table in the forms that terminal sends
// reach their commands, the frame and list show their glyphs, the colours (or the
// monochrome look) are right, the mouse is asked for only where the terminal reports
// one, the program runs on the alternate screen where there is one, and the terminal
// is given back at the end: the shell's screen intact, the cursor shown in the
// terminal's own shape, the farewell line below the shell's lines. The glyphs follow
// the locale: UTF-8, DEC special graphics for another character set, the bytes
// themselves for code page 437.
#include <signal.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "end_to_end/program_run.h"

namespace {

using namespace program_run;

enum class Look { Indexed, Indexed256, TrueColour, Mono };
enum class Glyphs { Utf8, DecGraphics, Cp437Bytes };

struct TerminalCase {
  const char* Name;
  const char* Term;
  std::map<std::string, std::optional<std::string>> Env;
  Look Colours;
  bool Mouse;  // and the alternate screen, DECSCUSR and the sync marks
  std::vector<std::string> Home, End;  // every form the terminal sends
  std::string CtrlHome, CtrlEnd, CtrlPgUp, CtrlPgDn;  // CtrlHome empty: it cannot be sent
  std::string F1, F2, F5, F6, F7;
  int Rows = 25, Cols = 80;
  Glyphs Set = Glyphs::Utf8;
  bool EscWithKey = false;  // GNU screen: a lone Esc comes with the next key
  bool SyncMarks = true;  // where Mouse: st complains of them
  // The emulator has a second screen; mosh and screen without altscreen have none,
  // though their names say xterm or screen.
  bool AlternateScreen = true;
};

const std::string Csi = "\x1b[", Ss3 = "\x1bO";

TerminalCase Xterm(const char* name, const char* term, std::map<std::string, std::optional<std::string>> env = {},
                   Look look = Look::Indexed256) {
  return {name, term, std::move(env), look, true,
          {Csi + "H", Ss3 + "H", Csi + "1~"}, {Csi + "F", Ss3 + "F", Csi + "4~"},
          Csi + "1;5H", Csi + "1;5F", Csi + "5;5~", Csi + "6;5~",
          Ss3 + "P", Ss3 + "Q", Csi + "15~", Csi + "17~", Csi + "18~"};
}

// screen and tmux send Home and End as CSI 1~ and CSI 4~.
TerminalCase Multiplexer(const char* name, const char* term) {
  TerminalCase c = Xterm(name, term, {}, Look::Indexed256);
  c.Home = {Csi + "1~", Csi + "H"};
  c.End = {Csi + "4~", Csi + "F"};
  return c;
}

// The locale's character set, by LC_ALL (LOCPATH is set where the case needs it).
TerminalCase InLocale(const char* name, const char* locale, Glyphs set) {
  TerminalCase c = Xterm(name, "xterm-256color", {{"LC_ALL", locale}, {"LC_CTYPE", std::nullopt}, {"LANG", std::nullopt}});
  c.Set = set;
  return c;
}

TerminalCase Sized(TerminalCase c, const char* name, int rows, int cols) {
  c.Name = name;
  c.Rows = rows;
  c.Cols = cols;
  return c;
}

std::vector<TerminalCase> Cases() {
  // xterm and mlterm by their plain names (terminfo: 8 colours) get the 256-colour
  // palette all the same, so brown is 130, not the theme's dark yellow.
  TerminalCase plainXterm = Xterm("Xterm", "xterm");
  plainXterm.F1 = Csi + "11~";  // the older xterm function keys
  plainXterm.F2 = Csi + "12~";
  TerminalCase screen = Multiplexer("Screen", "screen");
  screen.EscWithKey = true;

  TerminalCase rxvt{"Rxvt", "rxvt-unicode-256color", {}, Look::Indexed256, true,
                    {Csi + "7~"}, {Csi + "8~"},
                    Csi + "7^", Csi + "8^", Csi + "5^", Csi + "6^",
                    Csi + "11~", Csi + "12~", Csi + "15~", Csi + "17~", Csi + "18~"};
  // The Linux console: F1..F5 as CSI [A..[E; it sends no modifiers, so the Ctrl keys
  // come in the xterm forms a console keymap can be given.
  TerminalCase linux{"Linux", "linux", {}, Look::Indexed, false,
                     {Csi + "1~"}, {Csi + "4~"},
                     Csi + "1;5H", Csi + "1;5F", Csi + "5;5~", Csi + "6;5~",
                     Csi + "[A", Csi + "[B", Csi + "[E", Csi + "17~", Csi + "18~"};
  // st: Ctrl+End as CSI J in normal keypad mode, and Home and Ctrl+Home both as CSI H.
  TerminalCase st{"St256", "st-256color", {}, Look::Indexed256, true,
                  {Csi + "H"}, {Csi + "4~"},
                  "", Csi + "J", Csi + "5;5~", Csi + "6;5~",
                  Ss3 + "P", Ss3 + "Q", Csi + "15~", Csi + "17~", Csi + "18~"};
  st.SyncMarks = false;
  TerminalCase noSecondScreen = Xterm("XtermWithoutASecondScreen", "xterm-256color");
  noSecondScreen.AlternateScreen = false;
  TerminalCase vt220{"Vt220", "vt220", {}, Look::Mono, false,
                     {Csi + "1~"}, {Csi + "4~"},
                     Csi + "1;5H", Csi + "1;5F", Csi + "5;5~", Csi + "6;5~",
                     Ss3 + "P", Ss3 + "Q", Csi + "15~", Csi + "17~", Csi + "18~"};
  return {
      Xterm("Xterm256", "xterm-256color"),
      Sized(Xterm("Xterm256", "xterm-256color"), "Xterm80x24", 24, 80),
      Sized(Xterm("Xterm256", "xterm-256color"), "Xterm120x40", 40, 120),
      plainXterm,
      st,
      Multiplexer("Screen256", "screen-256color"),
      screen,
      Xterm("Mlterm", "mlterm"),
      Multiplexer("Tmux256", "tmux-256color"),
      rxvt,
      linux,
      vt220,
      Xterm("NoColor", "xterm-256color", {{"NO_COLOR", "1"}}, Look::Mono),
      // 256 colours by its terminfo entry alone (colors#0x1000000; from ncurses-term).
      Xterm("XtermDirect", "xterm-direct", {}, Look::Indexed256),
      Xterm("TrueColour", "xterm-256color", {{"COLORTERM", "truecolor"}}, Look::TrueColour),
      Xterm("ChosenColours", "xterm-256color", {{"DIALSHIFT_COLORS", "16"}}, Look::Indexed),
      InLocale("LangC", "C", Glyphs::DecGraphics),
      noSecondScreen,
  };
}

// A PC colour as the terminal shows it in each look: an ANSI palette index, an
// index of the 256-colour palette, or RGB.
struct PcColour {
  int Ansi;
  int Xterm256;
  std::uint32_t Rgb;
};
constexpr PcColour Black{0, 16, 0x000000}, Blue{4, 19, 0x0000AA}, Red{1, 124, 0xAA0000},
    Magenta{5, 127, 0xAA00AA}, Brown{3, 130, 0xAA5500}, LightGrey{7, 248, 0xAAAAAA},
    LightRed{9, 203, 0xFF5555}, Yellow{11, 227, 0xFFFF55}, White{15, 231, 0xFFFFFF};

// The last SGR sequence (CSI ... m) in Out.
std::string LastSgr(const std::string& out) {
  for (std::size_t at = out.rfind("\x1b["); at != std::string::npos; at = out.rfind("\x1b[", at - 1)) {
    const std::size_t end = out.find_first_not_of("0123456789;", at + 2);
    if (end != std::string::npos && out[end] == 'm') return out.substr(at, end - at + 1);
    if (at == 0) break;
  }
  return "";
}

// The frame and list glyphs: code page 437 as Unicode; in DEC special graphics, the
// double lines as single ones, the shade as the checkerboard, the bullet as the
// centred dot, the arrows as ASCII and a glyph the set lacks as "?"; or the code page
// 437 bytes themselves, which libvterm shows as nothing it knows, so they are looked
// for in the output. No frame glyph goes out as UTF-8 outside the UTF-8 locale.
void ExpectFrameGlyphs(Glyphs set, const PtySession& session) {
  const VtermScreen& s = session.Screen();
  const std::string& out = session.Output();
  switch (set) {
    case Glyphs::Utf8:
      EXPECT_EQ(s.CellAt(1, 1).Glyph, U'\u2261');   // ≡
      EXPECT_EQ(s.CellAt(3, 1).Glyph, U'\u2554');   // ╔
      EXPECT_EQ(s.CellAt(3, 66).Glyph, U'\u2557');  // ╗
      EXPECT_EQ(s.CellAt(24, 1).Glyph, U'\u255A');  // ╚
      EXPECT_EQ(s.CellAt(10, 1).Glyph, U'\u2551');  // ║
      EXPECT_EQ(s.CellAt(5, 3).Glyph, U'\u2500');   // ─
      EXPECT_EQ(s.CellAt(6, 66).Glyph, U'\u25B2');  // ▲
      EXPECT_EQ(s.CellAt(23, 66).Glyph, U'\u25BC'); // ▼
      EXPECT_EQ(s.CellAt(7, 66).Glyph, U'\u2022');  // • the thumb on entry 1
      EXPECT_EQ(s.CellAt(12, 66).Glyph, U'\u2591'); // ░
      return;
    case Glyphs::DecGraphics:
      EXPECT_EQ(s.CellAt(1, 1).Glyph, U'?');         // ≡, which the set lacks
      EXPECT_EQ(s.CellAt(3, 1).Glyph, U'\u250C');   // ┌
      EXPECT_EQ(s.CellAt(3, 66).Glyph, U'\u2510');  // ┐
      EXPECT_EQ(s.CellAt(24, 1).Glyph, U'\u2514');  // └
      EXPECT_EQ(s.CellAt(10, 1).Glyph, U'\u2502');  // │
      EXPECT_EQ(s.CellAt(5, 3).Glyph, U'\u2500');   // ─
      EXPECT_EQ(s.CellAt(6, 66).Glyph, U'^');
      EXPECT_EQ(s.CellAt(23, 66).Glyph, U'v');
      EXPECT_EQ(s.CellAt(7, 66).Glyph, U'\u00B7');  // ·
      EXPECT_EQ(s.CellAt(12, 66).Glyph, U'\u2592'); // ▒
      EXPECT_NE(out.find("\x1b(0"), std::string::npos);
      break;
    case Glyphs::Cp437Bytes:
      EXPECT_NE(out.find("\xC9\xCD\xCD\xCD"), std::string::npos) << "the frame's own bytes";
      EXPECT_NE(out.find("\xB0"), std::string::npos) << "the shade's own byte";
      EXPECT_EQ(out.find("\x1b(0"), std::string::npos);
      for (const char control : {'\x07', '\x1e', '\x1f'})
        EXPECT_EQ(out.find(control), std::string::npos) << "a glyph went out as control " << int(control);
      break;
  }
  for (const char* utf8 : {"\xE2\x95", "\xE2\x94", "\xE2\x96", "\xE2\x80\xA2"})
    EXPECT_EQ(out.find(utf8), std::string::npos) << "a glyph went out as UTF-8";
}

// An IBM437 locale compiled into Dir (LOCPATH=Dir then finds en_US.IBM437); false
// when localedef cannot make it.
bool MakeIbm437Locale(const std::string& dir) {
  const std::string command = "localedef -c -f IBM437 -i en_US '" + dir + "/en_US.IBM437' >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

class TerminalMatrix : public ::testing::TestWithParam<TerminalCase> {
 protected:
  void SetUp() override {
    WriteFile(dir_.File("TELIX.FON"), MakeDirectory(Count, true));
    PtyOptions options;
    options.Env = GetParam().Env;
    options.Env["TERM"] = GetParam().Term;
    options.Args = {"/NS"};
    options.Rows = GetParam().Rows;
    options.Cols = GetParam().Cols;
    options.ShellScreen = testing_support::ShellLines;
    options.AlternateScreen = GetParam().AlternateScreen;
    session_ = StartProgram(dir_.Path().string(), options);
    ASSERT_TRUE(session_);
  }

  const VtermScreen& Screen() const { return session_->Screen(); }

  // Types one key and waits for its effect: the program drops keys typed while busy.
  void Press(const std::string& bytes, const std::function<bool(const VtermScreen&)>& effect,
             const std::string& what) {
    session_->Send(bytes);
    const bool seen = session_->WaitFor(effect);
    std::string rows;
    if (!seen)
      for (int row = 1; row <= 25; ++row) rows += Screen().RowText(row) + "\n";
    EXPECT_TRUE(WaitIdle(*session_)) << what << ": the program did not settle";
    EXPECT_TRUE(seen) << what << ": cursor on entry " << CursorEntry(Screen()) << ", top entry "
                      << TopEntry(Screen()) << "\n" << rows;
  }
  void PressTo(const std::string& bytes, int cursor, int top, const std::string& what) {
    Press(bytes, [=](const VtermScreen& s) { return CursorEntry(s) == cursor && TopEntry(s) == top; }, what);
  }

  void ExpectColour(const VtermCell& cell, PcColour fg, PcColour bg, bool monoReverse, bool monoBold,
                    const char* what) {
    SCOPED_TRACE(what);
    switch (GetParam().Colours) {
      case Look::Indexed:
        EXPECT_EQ(cell.Fg.Index, fg.Ansi);
        EXPECT_EQ(cell.Bg.Index, bg.Ansi);
        break;
      case Look::Indexed256:
        EXPECT_EQ(cell.Fg.Index, fg.Xterm256);
        EXPECT_EQ(cell.Bg.Index, bg.Xterm256);
        break;
      case Look::TrueColour:
        EXPECT_FALSE(cell.Fg.Indexed || cell.Fg.Default);
        EXPECT_EQ(cell.Fg.Rgb, fg.Rgb);
        EXPECT_EQ(cell.Bg.Rgb, bg.Rgb);
        break;
      case Look::Mono:
        EXPECT_TRUE(cell.Fg.Default && cell.Bg.Default) << "no colour at all";
        EXPECT_EQ(cell.Reverse, monoReverse);
        EXPECT_EQ(cell.Bold, monoBold);
        break;
    }
  }

  static constexpr int Count = 30;
  testing_support::TempDir dir_;
  std::unique_ptr<PtySession> session_;
};

TEST_P(TerminalMatrix, KeysGlyphsColoursMouseAndRestore) {
  const TerminalCase& t = GetParam();
  const VtermScreen& s = Screen();

  ExpectFrameGlyphs(t.Set, *session_);
  EXPECT_EQ(Cells(s, 6, 3, 14), "  1 Board 07");

  // Colours: title bar 112, path line 12, list line 30, cursor bar 79 (112 in monochrome).
  ExpectColour(s.CellAt(1, 5), Black, LightGrey, true, false, "title bar");
  ExpectColour(s.CellAt(2, 1), LightRed, Black, false, true, "path line");
  ExpectColour(s.CellAt(7, 10), Yellow, Blue, false, true, "list line");
  if (t.Colours == Look::Mono) {
    ExpectColour(s.CellAt(6, 10), Black, LightGrey, true, false, "cursor bar");
    EXPECT_TRUE(CarryMarkerShown(s)) << "the monochrome cursor bar always shows the marker";
  } else {
    ExpectColour(s.CellAt(6, 10), White, Red, false, false, "cursor bar");
    EXPECT_FALSE(CarryMarkerShown(s));
  }

  // The mouse: reports asked for only where the terminal gives them; the program's
  // own screen and its frames between sync marks only where the terminal has them.
  EXPECT_EQ(s.AltScreen(), t.Mouse && t.AlternateScreen);
  EXPECT_EQ(session_->Output().find("\x1b[?2026h") != std::string::npos, t.Mouse && t.SyncMarks);
  if (t.Mouse) {
    EXPECT_NE(s.MouseMode(), 0);
  } else {
    EXPECT_EQ(s.MouseMode(), 0);
    EXPECT_EQ(session_->Output().find("\x1b[?1000h"), std::string::npos);
  }
  // A screen larger than 80x25 keeps the program at its top-left; 24 rows lose row 25.
  if (t.Rows > 25) {
    EXPECT_EQ(Cells(s, 26, 1, t.Cols), std::string(static_cast<std::size_t>(t.Cols), ' '));
  }
  if (t.Cols > 80) {
    EXPECT_EQ(Cells(s, 10, 81, t.Cols), std::string(static_cast<std::size_t>(t.Cols - 80), ' '));
  }

  // Cursor keys, normal and application mode.
  PressTo(Csi + "B", 2, 1, "Down");
  PressTo(Ss3 + "B", 3, 1, "Down, application mode");
  PressTo(Csi + "A", 2, 1, "Up");
  PressTo(Ss3 + "A", 1, 1, "Up, application mode");
  PressTo(Csi + "6~", 19, 13, "PgDn");
  PressTo(Csi + "5~", 1, 1, "PgUp");
  for (std::size_t i = 0; i < t.End.size(); ++i) {
    PressTo(t.End[i], 18, 1, "End form " + std::to_string(i));
    PressTo(t.Home[std::min(i, t.Home.size() - 1)], 1, 1, "Home form " + std::to_string(i));
  }
  PressTo(t.CtrlEnd, Count, Count - 17, "Ctrl+End");
  if (t.CtrlHome.empty()) {
    // The terminal sends Ctrl+Home as Home: the first row of the page.
    PressTo(t.Home[0], Count - 17, Count - 17, "Ctrl+Home sent as Home");
    PressTo(Csi + "1;5H", 1, 1, "Ctrl+Home as xterm sends it");
  } else {
    PressTo(t.CtrlHome, 1, 1, "Ctrl+Home");
  }
  PressTo(t.CtrlPgDn, 2, 2, "Ctrl+PgDn");
  PressTo(t.CtrlPgUp, 2, 1, "Ctrl+PgUp");
  PressTo(Csi + "A", 1, 1, "Up");

  // Enter picks up and drops.
  Press("\r", [](const VtermScreen& v) { return CarryMarkerShown(v); }, "Enter picks up");
  if (t.Colours != Look::Mono) ExpectColour(s.CellAt(6, 10), White, Magenta, false, false, "carried entry");
  PressTo(Csi + "B", 2, 1, "Down carrying");
  EXPECT_EQ(NameAt(s, 7), "Board 07") << "the carried entry moved down";
  Press("\r", [t](const VtermScreen& v) { return t.Colours == Look::Mono || !CarryMarkerShown(v); },
        "Enter drops");
  PressTo(Csi + "A", 1, 1, "Up");

  // F1 help, closed by Esc; F2 sound.
  Press(t.F1, [](const VtermScreen& v) { return v.ScreenContains("Dialshift HELP"); }, "F1");
  ExpectColour(s.CellAt(4, 20), White, Brown, false, true, "help box");
  Press("\x1b", [](const VtermScreen& v) { return !v.ScreenContains("Dialshift HELP"); }, "Esc closes the help");
  Press("?", [](const VtermScreen& v) { return v.ScreenContains("Dialshift HELP"); }, "? opens the help");
  Press("\r", [](const VtermScreen& v) { return !v.ScreenContains("Dialshift HELP"); }, "Enter closes the help");
  Press(t.F2, [](const VtermScreen& v) { return v.ScreenContains("Sound Off"); }, "F2 turns sound on");
  Press(t.F2, [](const VtermScreen& v) { return v.ScreenContains("Sound On"); }, "F2 turns sound off");

  // F5, F6, F7: the first row shows the first entry of each order: the first name,
  // the latest date, the most calls.
  auto firstBy = [](int (*rank)(int, int)) {
    const int first = rank == NameRank ? 1 : Count;
    for (int k = 1; k <= Count; ++k)
      if (rank(k, Count) == first) return "Board " + TwoDigits(NameRank(k, Count));
    return std::string();
  };
  PressTo(Csi + "B", 2, 1, "Down");
  Press(t.F5, [&](const VtermScreen& v) { return CursorEntry(v) == 1 && NameAt(v, 6) == firstBy(NameRank); },
        "F5 sorts by name");
  Press(t.F6, [&](const VtermScreen& v) { return NameAt(v, 6) == firstBy(DateRank); }, "F6 sorts by date");
  Press(t.F7, [&](const VtermScreen& v) { return NameAt(v, 6) == firstBy(TimesRank); }, "F7 sorts by times");

  if (t.Mouse) {
    // A press on the third list row picks its entry up, the release drops it.
    Press("\x1b[<0;20;8M", [](const VtermScreen& v) { return CursorEntry(v) == 3 && CarryMarkerShown(v); },
          "mouse press");
    Press("\x1b[<0;20;8m",
          [t](const VtermScreen& v) { return CursorEntry(v) == 3 && (t.Colours == Look::Mono || !CarryMarkerShown(v)); },
          "mouse release");
  }

  // Esc, then Quit without saving: the terminal is given back as it was. GNU screen
  // sends the Esc with the next key: Esc and "2" there are Esc and the 2 (dropped
  // by the dialog as a key typed ahead), not Alt+2.
  Press(t.EscWithKey ? "\x1b" "2" : "\x1b", [](const VtermScreen& v) { return v.ScreenContains("You are about to exit"); },
        "Esc");
  session_->Type("q");
  EXPECT_EQ(session_->WaitForExit(), 0);
  const std::string farewell = "Thanks for using the Dialshift from Quillbyte!";
  if (t.Mouse && !t.AlternateScreen) {
    // The shell's lines are gone with the program's screen, which is erased before
    // the closing line: no trace of the exit dialog or the list. (Leaving the second
    // screen that is not there still puts the cursor back where the shell left it.)
    const std::string line = farewell + std::string(80 - farewell.size(), ' ');
    int closing = 0;
    for (int row = 1; row <= t.Rows; ++row) {
      if (s.RowText(row) == line && closing == 0) closing = row;
      else EXPECT_EQ(s.RowText(row), std::string(80, ' ')) << "row " << row;
    }
    EXPECT_NE(closing, 0) << "no closing line";
    EXPECT_EQ(s.CursorRow(), closing + 1);
    EXPECT_EQ(s.CursorCol(), 1);
    EXPECT_TRUE(s.CursorVisible());
    EXPECT_EQ(s.MouseMode(), 0);
  } else if (t.Mouse) {
    testing_support::ExpectGivenBack(*session_, farewell);
  } else {
    // No second screen: the farewell wipe's end stays, in plain colours from here on.
    EXPECT_TRUE(PtySession::SameSettings(session_->Settings(), session_->InitialSettings()));
    EXPECT_EQ(s.MouseMode(), 0);
    EXPECT_TRUE(s.CursorVisible());
    EXPECT_EQ(s.RowText(1).find(farewell), (80 - farewell.size()) / 2);
    EXPECT_EQ(s.CursorRow(), 2);
    EXPECT_EQ(LastSgr(session_->Output()), "\x1b[0m") << "the last colours set are not the default";
  }
  EXPECT_EQ(ReadFile(dir_.File("TELIX.FON")), MakeDirectory(Count, true)) << "quit leaves the file as it was";
}

void PrintTo(const TerminalCase& c, std::ostream* out) { *out << c.Name; }

INSTANTIATE_TEST_SUITE_P(Terminals, TerminalMatrix, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<TerminalCase>& info) { return info.param.Name; });


// The code page 437 bytes themselves where the locale's set is IBM437, after ESC ( U
// on the Linux console (whose PC font shows them only then), ESC ( B at the end;
// never a byte a terminal takes as a control. libvterm shows such bytes as nothing it
// knows, so the columns are not looked at: the bytes, the rows and the colours are.
TEST(TerminalGlyphs, AnIbm437LocaleGetsTheBytesThemselves) {
  testing_support::TempDir locales;
  ASSERT_TRUE(MakeIbm437Locale(locales.Path().string())) << "no IBM437 locale: make deps installs locales";
  for (const char* term : {"xterm-256color", "linux"}) {
    SCOPED_TRACE(term);
    testing_support::TempDir dir;
    WriteFile(dir.File("TELIX.FON"), MakeDirectory(30, true));
    PtyOptions options;
    options.Env = {{"TERM", term}, {"LC_ALL", "en_US.IBM437"}, {"LOCPATH", locales.Path().string()}};
    options.Args = {"/NS"};
    options.Cwd = dir.Path().string();
    options.ShellScreen = testing_support::ShellLines;
    auto s = PtySession::Start(Program, options);
    ASSERT_TRUE(s);
    ASSERT_TRUE(s->WaitFor([](const VtermScreen& v) { return CursorRow(v) == FirstListRow && v.ScreenContains("Exit"); }));
    ExpectFrameGlyphs(Glyphs::Cp437Bytes, *s);
    const bool console = std::string(term) == "linux";
    EXPECT_EQ(s->Output().find("\x1b(U") != std::string::npos, console);
    s->Send("\x1b[B");
    EXPECT_TRUE(s->WaitFor([](const VtermScreen& v) { return CursorRow(v) == FirstListRow + 1; }));
    ASSERT_TRUE(WaitIdle(*s));
    s->Send("\x1b");
    ASSERT_TRUE(s->WaitForText("You are about to exit"));
    s->Send("q");
    EXPECT_EQ(s->WaitForExit(), 0);
    if (console) EXPECT_NE(s->Output().rfind("\x1b(B"), std::string::npos);
    else testing_support::ExpectGivenBack(*s, "Thanks for using the Dialshift from Quillbyte!");
  }
}

// East Asian ambiguous glyphs two columns wide: the program asks where the cursor is
// after one box glyph (DECXCPR) once its first screen is out, and if the glyph took
// two columns, paints everything again in DEC special graphics. One column changes
// nothing; the first screen never waits for the answer (libvterm gives none: the
// test answers for the terminal).
TEST(TerminalGlyphs, ACursorReportOfTwoColumnsRepaintsInNarrowForms) {
  struct Case {
    const char* Answer;
    char32_t Corner, Up;
  } cases[] = {{"\x1b[?3;4R", U'\u250C', U'^'}, {"\x1b[?3;3;1R", U'\u2554', U'\u25B2'}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.Answer)));
    testing_support::TempDir dir;
    WriteFile(dir.File("TELIX.FON"), MakeDirectory(30, true));
    PtyOptions options;
    options.Args = {"/NS"};
    options.ShellScreen = testing_support::ShellLines;
    // The test answers the cursor position request itself, as a wide terminal would.
    options.Answers = false;
    auto s = StartProgram(dir.Path().string(), options);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->Output().find("\x1b[?6n"), std::string::npos) << "asked before the terminal showed the first screen";
    // The terminal's answer to the attributes request sent with the first screen
    // says it has shown it: then the width is asked, once the program waits again.
    s->SendAnswer("\x1b[?62;22c");
    ASSERT_TRUE(s->WaitFor([&](const VtermScreen&) { return s->Output().find("\x1b[?6n") != std::string::npos; }))
        << "no cursor position request";
    EXPECT_EQ(s->Output().find("\x1b[6n"), std::string::npos) << "DSR 6's answer reads as a key";
    s->SendAnswer(c.Answer);
    s->Send("\x1b[B");
    ASSERT_TRUE(s->WaitFor([&](const VtermScreen& v) {
      return CursorEntry(v) == 2 && v.CellAt(3, 1).Glyph == c.Corner && v.CellAt(6, 66).Glyph == c.Up;
    })) << "corner " << int(s->Screen().CellAt(3, 1).Glyph) << ", cursor on " << CursorEntry(s->Screen());
    EXPECT_EQ(s->Screen().CellAt(3, 2).Glyph, c.Corner == U'\u250C' ? U'\u2500' : U'\u2550');
    EXPECT_EQ(Cells(s->Screen(), 7, 3, 14), "  2 Board 14");
    ASSERT_TRUE(WaitIdle(*s));
    s->Send("\x1b");
    ASSERT_TRUE(s->WaitForText("You are about to exit"));
    s->Send("q");
    EXPECT_EQ(s->WaitForExit(), 0);
    testing_support::ExpectGivenBack(*s, "Thanks for using the Dialshift from Quillbyte!");
  }
}

}  // namespace
