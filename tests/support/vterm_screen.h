// A terminal emulator (libvterm) that tests feed with what the program writes, and
// then read back as a user would see it: each cell's glyph and colours, the cursor,
// and which mouse reports the program asked the terminal for.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

struct VTerm;
struct VTermScreen;

namespace testing_support {

struct VtermColour {
  bool Default = true;   // the terminal's default colour (after SGR 0, with no colour set)
  bool Indexed = false;  // one of the palette's colours
  int Index = -1;        // palette index (ANSI order: 0 black, 1 red, ... 8-15 bright)
  std::uint32_t Rgb = 0; // 0xRRGGBB for a 24-bit colour
};

struct VtermCell {
  char32_t Glyph = U' ';
  VtermColour Fg, Bg;
  bool Bold = false, Blink = false, Reverse = false, Underline = false;
};

// Whether Colour is PC colour Pc (0-15) in any of the forms the program sends it:
// the ANSI palette's entry, the 256-colour palette's entry, or the VGA colour in
// 24-bit. The first two never overlap: the 256-colour entries are all above 15.
bool IsPcColour(const VtermColour& colour, int pc);

class VtermScreen {
 public:
  // A terminal without a second screen (mosh, screen without altscreen) keeps
  // everything on its one screen: AlternateScreen false.
  explicit VtermScreen(int rows = 25, int cols = 80, bool alternateScreen = true);
  ~VtermScreen();
  VtermScreen(const VtermScreen&) = delete;
  VtermScreen& operator=(const VtermScreen&) = delete;

  void Feed(std::string_view bytes);
  void Resize(int rows, int cols);
  // Where the terminal's answers to requests in what is fed go (its device
  // attributes, the state of a mode); dropped unless set.
  void OnAnswer(std::function<void(std::string_view)> answer) { answer_ = std::move(answer); }

  // 1-based cell positions.
  VtermCell CellAt(int row, int col) const;
  // Whether the cell shows Glyph on PC colour Background.
  bool GlyphOn(int row, int col, char32_t glyph, int background) const;
  std::string RowText(int row) const;  // the row's glyphs as UTF-8, a blank for empty cells
  bool ScreenContains(std::string_view utf8) const;

  int CursorRow() const;  // 1-based
  int CursorCol() const;
  bool CursorVisible() const { return cursorVisible_; }
  int CursorShape() const { return cursorShape_; }  // 1 block, 2 underline, 3 bar
  bool CursorBlinks() const { return cursorBlink_; }
  // Whether the program's screen is the alternate one; the normal screen keeps what
  // was there before.
  bool AltScreen() const { return altScreen_; }
  // 0 none, 1 clicks, 2 clicks and drags, 3 all motion.
  int MouseMode() const { return mouseMode_; }
  int Rows() const { return rows_; }
  int Cols() const { return cols_; }

 private:
  static int OnTermProp(int prop, void* value, void* user);  // settermprop
  std::function<void(std::string_view)> answer_;
  VTerm* vt_ = nullptr;
  VTermScreen* screen_ = nullptr;
  int rows_, cols_;
  bool cursorVisible_ = true;
  int cursorShape_ = 1;
  bool cursorBlink_ = true;
  bool altScreen_ = false;
  int mouseMode_ = 0;
};

}  // namespace testing_support
