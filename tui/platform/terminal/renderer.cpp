#include "tui/platform/terminal/renderer.h"

#include <cstring>

#include "tui/platform/cp437.h"

namespace tui::platform {

namespace {

// PC colour numbers 0-7 (blue first) as ANSI colour numbers (red first).
constexpr int AnsiOfPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

void AppendNumber(std::string& out, int n) {
  char digits[12];
  int len = 0;
  do {
    digits[len++] = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n > 0);
  while (len > 0) out += digits[--len];
}

void AppendParam(std::string& out, bool& first, int n) {
  if (!first) out += ';';
  first = false;
  AppendNumber(out, n);
}

// How a monochrome adapter shows an attribute.
struct MonoLook {
  bool Hidden = false, Intense = false, Underline = false, Reverse = false, Blink = false;
};

MonoLook MonoLookOf(std::uint8_t attr) {
  MonoLook look;
  const int fg = attr & 0x07, bg = (attr >> 4) & 0x07;
  look.Blink = (attr & 0x80) != 0;
  if (fg == 0 && bg == 0) {
    look.Hidden = true;  // black on black: nothing shows
  } else if (fg == 0 && bg == 7) {
    look.Reverse = true;
  } else {
    look.Intense = (attr & 0x08) != 0;
    look.Underline = fg == 1 && bg == 0;
  }
  return look;
}

void AppendColour(std::string& out, bool& first, ColourMode mode, int pc, bool background) {
  if (mode == ColourMode::TrueColour) {
    const std::uint32_t rgb = VgaPalette[pc];
    AppendParam(out, first, background ? 48 : 38);
    AppendParam(out, first, 2);
    AppendParam(out, first, static_cast<int>(rgb >> 16));
    AppendParam(out, first, static_cast<int>((rgb >> 8) & 0xFF));
    AppendParam(out, first, static_cast<int>(rgb & 0xFF));
    return;
  }
  if (mode == ColourMode::Indexed256) {
    AppendParam(out, first, background ? 48 : 38);
    AppendParam(out, first, 5);
    AppendParam(out, first, Xterm256OfPc[pc]);
    return;
  }
  const int ansi = AnsiOfPc[pc & 7];
  if (background) AppendParam(out, first, 40 + ansi);
  else AppendParam(out, first, (pc & 8 ? 90 : 30) + ansi);
}

}  // namespace

void Renderer::Invalidate() {
  frontValid_ = false;
  positionKnown_ = false;
  penKnown_ = false;
  cursorVisibilityKnown_ = false;
  setKnown_ = false;
}

void Renderer::SetEncoding(GlyphEncoding encoding) {
  encoding_ = std::move(encoding);
  Invalidate();
}

void Renderer::AppendGlyph(std::string& out, const EncodedGlyph& glyph) {
  if (encoding_.Designates() && (!setKnown_ || decActive_ != glyph.DecGraphics)) {
    out += glyph.DecGraphics ? std::string_view(DecGraphicsSet) : encoding_.TextSet();
    decActive_ = glyph.DecGraphics;
    setKnown_ = true;
  }
  out += glyph.View();
}

std::string Renderer::Probe(const CellBuffer& cells, int row, int col, std::uint8_t code) {
  std::string out;
  positionKnown_ = false;  // an absolute move, which needs no cells
  MoveTo(out, row, col, cells);
  SetPen(out, ScreenCell{}.Attr);
  AppendGlyph(out, encoding_.Of(code));
  for (int c = col; c <= col + 1 && c <= ScreenCols; ++c) {
    // Shown as what the grid does not hold there, so the next frame paints it.
    const auto index = static_cast<std::size_t>(CellBuffer::Index(row, c));
    front_[index] = cells.Cells()[index];
    front_[index].Attr ^= 0xFF;
  }
  positionKnown_ = false;
  return out;
}

std::string Renderer::Clear() {
  Invalidate();
  std::string out;
  SetPen(out, ScreenCell{}.Attr);
  // Terminals erase in the current background (xterm's bce); one that erases in its
  // default colours shows its own blank where the grid holds a blank in 7.
  out += "\x1b[H\x1b[2J";
  front_.fill(ScreenCell{});
  frontValid_ = true;
  row_ = 1;
  col_ = 1;
  positionKnown_ = true;
  return out;
}

void Renderer::ShowRows(int rows) {
  rows_ = rows < 1 ? 1 : rows > ScreenRows ? ScreenRows : rows;
  Invalidate();
}

int Renderer::RowsDamaged(const CellBuffer& cells) const {
  if (!frontValid_) return rows_;
  int damaged = 0;
  for (int row = 0; row < rows_; ++row) {
    const std::size_t first = static_cast<std::size_t>(row * ScreenCols);
    damaged += std::memcmp(front_.data() + first, cells.Cells().data() + first, sizeof(ScreenCell) * ScreenCols) != 0;
  }
  return damaged;
}

bool Renderer::Damaged(const CellBuffer& cells) const {
  const auto shown = static_cast<std::size_t>(rows_ * ScreenCols);
  return !frontValid_ || std::memcmp(front_.data(), cells.Cells().data(), sizeof(ScreenCell) * shown) != 0;
}

void Renderer::AppendFullPen(std::string& out, std::uint8_t attr) {
  out += "\x1b[0";
  bool first = false;
  if (mode_ == ColourMode::Monochrome) {
    const MonoLook look = MonoLookOf(attr);
    if (look.Intense) AppendParam(out, first, 1);
    if (look.Underline) AppendParam(out, first, 4);
    if (look.Blink && !look.Hidden) AppendParam(out, first, 5);
    if (look.Reverse) AppendParam(out, first, 7);
  } else {
    if (attr & 0x80) AppendParam(out, first, 5);
    AppendColour(out, first, mode_, attr & 0x0F, false);
    AppendColour(out, first, mode_, (attr >> 4) & 0x07, true);
  }
  out += 'm';
}

void Renderer::AppendPenDifference(std::string& out, std::uint8_t from, std::uint8_t to) {
  const std::size_t start = out.size();
  out += "\x1b[";
  const std::size_t noParams = out.size();
  std::string& params = out;
  bool first = true;
  if (mode_ == ColourMode::Monochrome) {
    const MonoLook a = MonoLookOf(from), b = MonoLookOf(to);
    if (a.Intense != b.Intense) AppendParam(params, first, b.Intense ? 1 : 22);
    if (a.Underline != b.Underline) AppendParam(params, first, b.Underline ? 4 : 24);
    const bool blinkA = a.Blink && !a.Hidden, blinkB = b.Blink && !b.Hidden;
    if (blinkA != blinkB) AppendParam(params, first, blinkB ? 5 : 25);
    if (a.Reverse != b.Reverse) AppendParam(params, first, b.Reverse ? 7 : 27);
  } else {
    if ((from ^ to) & 0x80) AppendParam(params, first, to & 0x80 ? 5 : 25);
    if ((from ^ to) & 0x0F) AppendColour(params, first, mode_, to & 0x0F, false);
    if ((from ^ to) & 0x70) AppendColour(params, first, mode_, (to >> 4) & 0x07, true);
  }
  if (out.size() == noParams) {
    out.resize(start);  // nothing differs: no sequence at all
    return;
  }
  out += 'm';
}

void Renderer::SetPen(std::string& out, std::uint8_t attr) {
  if (penKnown_ && pen_ == attr) return;
  // A change of a few attributes is shorter as a difference; from an unknown pen
  // everything must be said.
  if (!penKnown_) {
    AppendFullPen(out, attr);
  } else {
    // Both forms in buffers kept from pen to pen, so no change of pen allocates.
    penDifference_.clear();
    penFull_.clear();
    AppendPenDifference(penDifference_, pen_, attr);
    AppendFullPen(penFull_, attr);
    out += penDifference_.size() <= penFull_.size() ? penDifference_ : penFull_;
  }
  pen_ = attr;
  penKnown_ = true;
}

void Renderer::MoveTo(std::string& out, int row, int col, const CellBuffer& cells) {
  if (positionKnown_ && row_ == row && col_ == col) return;
  // Candidates: the absolute move, and where the cursor is known the relative ones;
  // on the same row a short gap of cells the terminal already shows in the current
  // pen is cheaper to print again.
  std::string best = "\x1b[";
  if (row != 1 || col != 1) {
    AppendNumber(best, row);
    if (col != 1) {
      best += ';';
      AppendNumber(best, col);
    }
  }
  best += 'H';
  auto consider = [&best](std::string candidate) {
    if (candidate.size() < best.size()) best = std::move(candidate);
  };
  auto relative = [](int n, char up, char down) {
    std::string s = "\x1b[";
    const int count = n < 0 ? -n : n;
    if (count != 1) AppendNumber(s, count);
    s += n < 0 ? up : down;
    return s;
  };
  if (positionKnown_) {
    std::string vertical, horizontal;
    if (row != row_) {
      vertical = relative(row - row_, 'A', 'B');
      std::string absolute = "\x1b[";
      AppendNumber(absolute, row);
      absolute += 'd';
      if (absolute.size() < vertical.size()) vertical = absolute;
    }
    if (col != col_) {
      horizontal = relative(col - col_, 'D', 'C');
      std::string absolute = "\x1b[";
      if (col != 1) AppendNumber(absolute, col);
      absolute += 'G';
      if (absolute.size() < horizontal.size()) horizontal = absolute;
    }
    consider(vertical + horizontal);
    if (row == row_ && col > col_ && col - col_ < static_cast<int>(best.size()) && penKnown_) {
      std::string reprint;
      bool cheap = true;
      for (int c = col_; c < col && cheap; ++c) {
        const ScreenCell shown = front_[CellBuffer::Index(row, c)];
        const ScreenCell wanted = cells.At(row, c);
        const EncodedGlyph& glyph = encoding_.Of(shown.Ch);
        // Reprinted only in the set G0 holds now.
        const bool sameSet = !encoding_.Designates() || (setKnown_ && glyph.DecGraphics == decActive_);
        cheap = frontValid_ && shown == wanted && shown.Attr == pen_ && glyph.Size == 1 && sameSet &&
                !(mode_ == ColourMode::Monochrome && MonoLookOf(shown.Attr).Hidden);
        reprint += glyph.View();
      }
      if (cheap) consider(reprint);
    }
  }
  out += best;
  row_ = row;
  col_ = col;
  positionKnown_ = true;
}

std::string Renderer::Render(const CellBuffer& cells, const CursorState& cursor) {
  std::string out;
  RenderOnto(out, cells, cursor);
  return out;
}

void Renderer::RenderOnto(std::string& out, const CellBuffer& cells, const CursorState& cursor, bool syncMarks) {
  const bool cellsChanged = Damaged(cells);
  const bool marked = syncMarks && cellsChanged && RowsDamaged(cells) > RowsThatCannotTear;
  if (marked) out += FrameBegin;
  const bool wantVisible = cursor.Visible;
  // The cursor stays out of sight while cells are drawn, so it never flickers
  // through the frame.
  if (cellsChanged && (!cursorVisibilityKnown_ || cursorVisible_)) {
    out += "\x1b[?25l";
    cursorVisible_ = false;
    cursorVisibilityKnown_ = true;
  }
  if (cellsChanged) {
    for (int index = 0; index < rows_ * ScreenCols; ++index) {
      const ScreenCell cell = cells.Cells()[static_cast<std::size_t>(index)];
      if (frontValid_ && front_[static_cast<std::size_t>(index)] == cell) continue;
      const int row = index / ScreenCols + 1, col = index % ScreenCols + 1;
      MoveTo(out, row, col, cells);
      SetPen(out, cell.Attr);
      const bool hidden = mode_ == ColourMode::Monochrome && MonoLookOf(cell.Attr).Hidden;
      AppendGlyph(out, encoding_.Of(hidden ? static_cast<std::uint8_t>(' ') : cell.Ch));
      front_[static_cast<std::size_t>(index)] = cell;
      if (col == ScreenCols) positionKnown_ = false;
      else ++col_;
    }
    frontValid_ = true;
  }
  const int row = cursor.Row < 1 ? 1 : cursor.Row > rows_ ? rows_ : cursor.Row;
  const int col = cursor.Col < 1 ? 1 : cursor.Col > ScreenCols ? ScreenCols : cursor.Col;
  if (wantVisible) MoveTo(out, row, col, cells);
  if (!cursorVisibilityKnown_ || cursorVisible_ != wantVisible) {
    out += wantVisible ? "\x1b[?25h" : "\x1b[?25l";
    cursorVisible_ = wantVisible;
    cursorVisibilityKnown_ = true;
  }
  if (marked) out += FrameEnd;
}

}  // namespace tui::platform
