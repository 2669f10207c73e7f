#include "tui/platform/terminal/renderer.h"

#include <cassert>
#include <cstring>

#include "tui/platform/cp437.h"

namespace tui::platform {

namespace {

// PC colour numbers 0-7 (blue first) as ANSI colour numbers (red first).
constexpr int AnsiOfPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Bytes built on the stack: the candidate pens and cursor moves are weighed against
// each other before one of them goes out, and a run of glyphs goes out at once; none
// of them needs the heap or a check of a string's capacity for each character.
template <std::size_t Capacity>
class Bytes {
 public:
  void Add(char c) {
    assert(size_ < Capacity);
    text_[size_++] = c;
  }
  void Add(std::string_view s) {
    for (char c : s) Add(c);
  }
  void AddNumber(int n) {
    // Rows, columns and colour levels: three digits at most.
    if (n >= 0 && n < 1000) {
      if (n >= 100) Add(static_cast<char>('0' + n / 100));
      if (n >= 10) Add(static_cast<char>('0' + n / 10 % 10));
      Add(static_cast<char>('0' + n % 10));
      return;
    }
    char digits[12];
    int len = 0;
    do {
      digits[len++] = static_cast<char>('0' + n % 10);
      n /= 10;
    } while (n > 0);
    while (len > 0) Add(digits[--len]);
  }
  void Add(const Bytes& s) { Add(s.View()); }
  std::size_t Size() const { return size_; }
  std::size_t Room() const { return Capacity - size_; }
  std::string_view View() const { return {text_, size_}; }
  void Clear() { size_ = 0; }

 private:
  char text_[Capacity];
  std::size_t size_ = 0;
};

// A whole pen in 24-bit colour, or two cursor moves, at most.
using Sequence = Bytes<64>;

void AppendParam(Sequence& out, bool& first, int n) {
  if (!first) out.Add(';');
  first = false;
  out.AddNumber(n);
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

void AppendColour(Sequence& out, bool& first, ColourMode mode, int pc, bool background) {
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

// The sequence that sets every attribute of the pen from scratch.
Sequence FullPen(ColourMode mode, std::uint8_t attr) {
  Sequence out;
  out.Add("\x1b[0");
  bool first = false;
  if (mode == ColourMode::Monochrome) {
    const MonoLook look = MonoLookOf(attr);
    if (look.Intense) AppendParam(out, first, 1);
    if (look.Underline) AppendParam(out, first, 4);
    if (look.Blink && !look.Hidden) AppendParam(out, first, 5);
    if (look.Reverse) AppendParam(out, first, 7);
  } else {
    if (attr & 0x80) AppendParam(out, first, 5);
    AppendColour(out, first, mode, attr & 0x0F, false);
    AppendColour(out, first, mode, (attr >> 4) & 0x07, true);
  }
  out.Add('m');
  return out;
}

// The sequence that changes only what differs between two pens; empty when nothing does.
Sequence PenDifference(ColourMode mode, std::uint8_t from, std::uint8_t to) {
  Sequence out;
  out.Add("\x1b[");
  bool first = true;
  if (mode == ColourMode::Monochrome) {
    const MonoLook a = MonoLookOf(from), b = MonoLookOf(to);
    if (a.Intense != b.Intense) AppendParam(out, first, b.Intense ? 1 : 22);
    if (a.Underline != b.Underline) AppendParam(out, first, b.Underline ? 4 : 24);
    const bool blinkA = a.Blink && !a.Hidden, blinkB = b.Blink && !b.Hidden;
    if (blinkA != blinkB) AppendParam(out, first, blinkB ? 5 : 25);
    if (a.Reverse != b.Reverse) AppendParam(out, first, b.Reverse ? 7 : 27);
  } else {
    if ((from ^ to) & 0x80) AppendParam(out, first, to & 0x80 ? 5 : 25);
    if ((from ^ to) & 0x0F) AppendColour(out, first, mode, to & 0x0F, false);
    if ((from ^ to) & 0x70) AppendColour(out, first, mode, (to >> 4) & 0x07, true);
  }
  if (first) return {};  // nothing differs: no sequence at all
  out.Add('m');
  return out;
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

bool Renderer::Damaged(const CellBuffer& cells) const {
  const auto shown = static_cast<std::size_t>(rows_ * ScreenCols);
  return !frontValid_ || std::memcmp(front_.data(), cells.Cells().data(), sizeof(ScreenCell) * shown) != 0;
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

void Renderer::SetPen(std::string& out, std::uint8_t attr) {
  if (penKnown_ && pen_ == attr) return;
  // A change of a few attributes is shorter as a difference; from an unknown pen
  // everything must be said.
  const Sequence full = FullPen(mode_, attr);
  if (!penKnown_) {
    out += full.View();
  } else {
    const Sequence difference = PenDifference(mode_, pen_, attr);
    out += (difference.Size() <= full.Size() ? difference : full).View();
  }
  pen_ = attr;
  penKnown_ = true;
}

void Renderer::MoveTo(std::string& out, int row, int col, const CellBuffer& cells) {
  if (positionKnown_ && row_ == row && col_ == col) return;
  // Candidates: the absolute move, and where the cursor is known the relative ones;
  // on the same row a short gap of cells the terminal already shows in the current
  // pen is cheaper to print again.
  Sequence best;
  best.Add("\x1b[");
  if (row != 1 || col != 1) {
    best.AddNumber(row);
    if (col != 1) {
      best.Add(';');
      best.AddNumber(col);
    }
  }
  best.Add('H');
  auto relative = [](int n, char up, char down) {
    Sequence s;
    s.Add("\x1b[");
    const int count = n < 0 ? -n : n;
    if (count != 1) s.AddNumber(count);
    s.Add(n < 0 ? up : down);
    return s;
  };
  if (positionKnown_) {
    Sequence vertical, horizontal;
    if (row != row_) {
      vertical = relative(row - row_, 'A', 'B');
      Sequence absolute;
      absolute.Add("\x1b[");
      absolute.AddNumber(row);
      absolute.Add('d');
      if (absolute.Size() < vertical.Size()) vertical = absolute;
    }
    if (col != col_) {
      horizontal = relative(col - col_, 'D', 'C');
      Sequence absolute;
      absolute.Add("\x1b[");
      if (col != 1) absolute.AddNumber(col);
      absolute.Add('G');
      if (absolute.Size() < horizontal.Size()) horizontal = absolute;
    }
    if (vertical.Size() + horizontal.Size() < best.Size()) {
      best = vertical;
      best.Add(horizontal);
    }
    if (row == row_ && col > col_ && col - col_ < static_cast<int>(best.Size()) && penKnown_) {
      // Cheap only when every cell of the gap is shown as wanted, in the pen, as a
      // one-byte glyph of the set G0 holds now: then the gap is as many bytes as
      // cells, fewer than the move.
      bool cheap = frontValid_;
      for (int c = col_; c < col && cheap; ++c) {
        const ScreenCell shown = front_[CellBuffer::Index(row, c)];
        const EncodedGlyph& glyph = encoding_.Of(shown.Ch);
        const bool sameSet = !encoding_.Designates() || (setKnown_ && glyph.DecGraphics == decActive_);
        cheap = shown == cells.At(row, c) && shown.Attr == pen_ && glyph.Size == 1 && sameSet &&
                !(mode_ == ColourMode::Monochrome && MonoLookOf(shown.Attr).Hidden);
      }
      if (cheap) {
        for (int c = col_; c < col; ++c) out += encoding_.Of(front_[CellBuffer::Index(row, c)].Ch).View();
        row_ = row;
        col_ = col;
        positionKnown_ = true;
        return;
      }
    }
  }
  out += best.View();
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
    Bytes<256> glyphs;  // the run of glyphs not yet added to Out
    for (int row = 1, index = 0; row <= rows_; ++row) {
      for (int col = 1; col <= ScreenCols; ++col, ++index) {
        const ScreenCell cell = cells.Cells()[static_cast<std::size_t>(index)];
        if (frontValid_ && front_[static_cast<std::size_t>(index)] == cell) continue;
        // Most cells follow the one before in its pen: no call for those.
        const bool move = !positionKnown_ || row_ != row || col_ != col;
        const bool pen = !penKnown_ || pen_ != cell.Attr;
        if (move || pen || glyphs.Room() < 4) {
          out += glyphs.View();
          glyphs.Clear();
        }
        if (move) MoveTo(out, row, col, cells);
        if (pen) SetPen(out, cell.Attr);
        const bool hidden = mode_ == ColourMode::Monochrome && MonoLookOf(cell.Attr).Hidden;
        const EncodedGlyph& glyph = encoding_.Of(hidden ? static_cast<std::uint8_t>(' ') : cell.Ch);
        if (encoding_.Designates() && (!setKnown_ || decActive_ != glyph.DecGraphics)) {
          // A change of character set goes out between the glyphs, in their order.
          out += glyphs.View();
          glyphs.Clear();
          AppendGlyph(out, glyph);
        } else {
          glyphs.Add(glyph.View());
        }
        front_[static_cast<std::size_t>(index)] = cell;
        if (col == ScreenCols) positionKnown_ = false;
        else ++col_;
      }
    }
    out += glyphs.View();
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
