/*
 * Feeds bytes to a libvterm terminal and turns its state into types that tests can compare. Feed
 * drives the parser, which calls back during the write: answers go to answer_, and property
 * changes land in the cursor, screen and mouse fields. Cells and the cursor position are read from
 * libvterm on each call instead, and GlyphOn and RowText build on CellAt. Positions are 1-based
 * here and 0-based in libvterm, so CellAt and the two cursor getters shift them by one.
 */
#include "support/vterm_screen.h"

#include <vterm.h>

#include "tui/platform/terminal/renderer.h"

namespace testing_support {

namespace {

VtermColour ColourOf(const VTermColor& c) {
  VtermColour out;
  // The default test comes first because libvterm flags a default colour beside an indexed or RGB
  // value, which would otherwise be reported as a colour the program had set.
  if (VTERM_COLOR_IS_DEFAULT_FG(&c) || VTERM_COLOR_IS_DEFAULT_BG(&c)) return out;
  out.Default = false;
  if (VTERM_COLOR_IS_INDEXED(&c)) {
    out.Indexed = true;
    out.Index = c.indexed.idx;
  } else {
    out.Rgb = (std::uint32_t{c.rgb.red} << 16) | (std::uint32_t{c.rgb.green} << 8) | c.rgb.blue;
  }
  return out;
}

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace

bool IsPcColour(const VtermColour& colour, int pc) {
  // PC colours keep blue in bit 0 and red in bit 2, ANSI the other way round, so the table swaps
  // those bits and bit 3 (bright) is added back. PC 12 becomes 8 + AnsiOfPc[4] = 9, bright red.
  constexpr int AnsiOfPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  if (colour.Default || pc < 0 || pc > 15) return false;
  if (!colour.Indexed) return colour.Rgb == tui::platform::VgaPalette[pc];
  return colour.Index == (pc & 8) + AnsiOfPc[pc & 7] || colour.Index == tui::platform::Xterm256OfPc[pc];
}

bool VtermScreen::GlyphOn(int row, int col, char32_t glyph, int background) const {
  const VtermCell cell = CellAt(row, col);
  return cell.Glyph == glyph && IsPcColour(cell.Bg, background);
}

int VtermScreen::OnTermProp(int prop, void* value, void* user) {
  auto* self = static_cast<VtermScreen*>(user);
  auto* v = static_cast<VTermValue*>(value);
  switch (prop) {
    case VTERM_PROP_CURSORVISIBLE: self->cursorVisible_ = v->boolean != 0; break;
    case VTERM_PROP_CURSORSHAPE: self->cursorShape_ = v->number; break;
    case VTERM_PROP_CURSORBLINK: self->cursorBlink_ = v->boolean != 0; break;
    case VTERM_PROP_ALTSCREEN: self->altScreen_ = v->boolean != 0; break;
    case VTERM_PROP_MOUSE: self->mouseMode_ = v->number; break;
    default: break;
  }
  return 1;
}

VtermScreen::VtermScreen(int rows, int cols, bool alternateScreen) : rows_(rows), cols_(cols) {
  // libvterm keeps the pointer to this table, not a copy, so it must outlive the constructor. One
  // table serves all screens, since the user pointer tells them apart.
  static const VTermScreenCallbacks callbacks = [] {
    VTermScreenCallbacks c{};
    c.settermprop = [](VTermProp prop, VTermValue* value, void* user) {
      return OnTermProp(static_cast<int>(prop), value, user);
    };
    return c;
  }();
  vt_ = vterm_new(rows, cols);
  vterm_set_utf8(vt_, 1);
  vterm_output_set_callback(
      vt_,
      [](const char* bytes, size_t size, void* user) {
        auto* self = static_cast<VtermScreen*>(user);
        if (self->answer_) self->answer_(std::string_view(bytes, size));
      },
      this);
  screen_ = vterm_obtain_screen(vt_);
  vterm_screen_enable_altscreen(screen_, alternateScreen ? 1 : 0);
  vterm_screen_set_callbacks(screen_, &callbacks, this);
  // The reset comes after the callbacks are set, so the properties it initialises reach the fields
  // here too.
  vterm_screen_reset(screen_, 1);
}

VtermScreen::~VtermScreen() { vterm_free(vt_); }

void VtermScreen::Feed(std::string_view bytes) {
  if (!bytes.empty()) vterm_input_write(vt_, bytes.data(), bytes.size());
}

void VtermScreen::Resize(int rows, int cols) {
  rows_ = rows;
  cols_ = cols;
  vterm_set_size(vt_, rows, cols);
}

VtermCell VtermScreen::CellAt(int row, int col) const {
  VTermScreenCell cell{};
  VtermCell out;
  VTermPos pos{row - 1, col - 1};
  if (!vterm_screen_get_cell(screen_, pos, &cell)) return out;
  // An empty cell holds 0, which is read as a blank so that RowText keeps its columns. Only the
  // first code point is taken; combining marks are left out.
  out.Glyph = cell.chars[0] == 0 ? U' ' : static_cast<char32_t>(cell.chars[0]);
  out.Fg = ColourOf(cell.fg);
  out.Bg = ColourOf(cell.bg);
  out.Bold = cell.attrs.bold;
  out.Blink = cell.attrs.blink;
  out.Reverse = cell.attrs.reverse;
  out.Underline = cell.attrs.underline != 0;
  return out;
}

std::string VtermScreen::RowText(int row) const {
  std::string text;
  for (int col = 1; col <= cols_; ++col) AppendUtf8(text, CellAt(row, col).Glyph);
  return text;
}

// Rows are searched one at a time, so text that wraps onto the next row is not found.
bool VtermScreen::ScreenContains(std::string_view utf8) const {
  for (int row = 1; row <= rows_; ++row)
    if (RowText(row).find(utf8) != std::string::npos) return true;
  return false;
}

int VtermScreen::CursorRow() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return pos.row + 1;
}

int VtermScreen::CursorCol() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return pos.col + 1;
}

}  // namespace testing_support
