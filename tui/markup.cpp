#include "tui/markup.h"

#include "tui/globals.h"
#include "tui/host.h"
#include "tui/screen.h"
#include "tui/speaker.h"
#include "tui/text.h"

namespace tui {

namespace {

// The colour a markup letter names: its place in "BGCRMYW", 0 for anything else.
std::uint8_t ColourNumber(char letter) {
  constexpr std::string_view letters = "BGCRMYW";
  const auto at = letters.find(UpperAscii(std::string_view(&letter, 1))[0]);
  return at == std::string_view::npos ? 0 : static_cast<std::uint8_t>(at + 1);
}

// Upper-case letters and every non-letter set the bright (or blink) bit.
bool IsOwnUpperCase(char c) { return c < 'a' || c > 'z'; }

void WriteChar(int row, int col, std::uint8_t attr, char ch) {
  WriteAt(row, col, attr, std::string_view(&ch, 1));
}

}  // namespace

void WriteMarkup(int row, int col, ColorMarkup text) {
  constexpr int MaxVisible = platform::ScreenCols;
  std::uint8_t attr = CurrentAttr;
  int written = 0;
  std::size_t i = 0;
  while (i < text.size() && written < MaxVisible) {
    const char c = text[i];
    if (c != '~' && c != '^') {
      WriteChar(row, col + written++, attr, c);
      ++i;
      continue;
    }
    // A marker with nothing after it ends the text.
    if (i + 1 >= text.size()) break;
    const char x = text[i + 1];
    i += 2;
    if (x == c) {
      WriteChar(row, col + written++, attr, c);
    } else if (c == '^' && x == '&') {
      attr = CurrentAttr;
    } else if (c == '^') {
      attr = static_cast<std::uint8_t>((attr & 0x0F) | (ColourNumber(x) << 4));
      if (IsOwnUpperCase(x)) attr |= 0x80;
    } else {
      attr = static_cast<std::uint8_t>((attr & 0xF0) | ColourNumber(x));
      if (IsOwnUpperCase(x)) attr |= 0x08;
    }
  }
}

void WriteToggled(int row, int col, std::uint8_t attrA, std::uint8_t attrB, std::string_view text) {
  if (col == 0) col = 40 - static_cast<int>(StripChar(text, '~').size()) / 2;
  std::uint8_t attr = attrA;
  for (const char c : text) {
    if (c == '~') {
      attr = attr == attrA ? attrB : attrA;
    } else {
      WriteChar(row, col++, attr, c);
    }
  }
}

void DrawFrame(int row, int col, int height, int width, std::uint8_t fillAttr,
               std::uint8_t frameAttr, BoxStyle style) {
  if (style.size() < 8) return;  // not a frame style: nothing to draw with
  // The style's characters, numbered 1 to 9 clockwise from the top-left corner.
  auto part = [&](int n) { return style[static_cast<std::size_t>(n - 1)]; };
  if (height < 2) {
    WriteAt(row, col, frameAttr, RepeatChar(part(2), width));
    return;
  }
  if (width < 2) {
    for (int k = 0; k < height; ++k) WriteChar(row + k, col, frameAttr, part(4));
    return;
  }
  const int right = col + width - 1;
  WriteChar(row, col, frameAttr, part(1));
  WriteAt(row, col + 1, frameAttr, RepeatChar(part(2), width - 2));
  WriteChar(row, right, frameAttr, part(3));
  for (int k = 1; k <= height - 2; ++k) {
    WriteChar(row + k, col, frameAttr, part(8));
    if (style.size() > 8) WriteAt(row + k, col + 1, fillAttr, RepeatChar(part(9), width - 2));
    WriteChar(row + k, right, frameAttr, part(4));
  }
  const int bottom = row + height - 1;
  WriteChar(bottom, col, frameAttr, part(7));
  WriteAt(bottom, col + 1, frameAttr, RepeatChar(part(6), width - 2));
  WriteChar(bottom, right, frameAttr, part(5));
}

void DrawBox(int top, int left, int height, int width, std::uint8_t fillAttr,
             std::uint8_t frameAttr, BoxStyle style, bool sound, bool shadow, bool explode) {
  if (shadow) FillAttr(top + 1, left + 2, height, width, 0x08);
  if (explode) {
    // Frames grow from the centre, two rows and four columns a step, each with a
    // tone 200 Hz higher than the last, until they reach the box's corner.
    int cl = left + (width + 1) / 2;
    int ct = top + (height + 1) / 2;
    int ch = 2;
    int cw = 2;
    unsigned hertz = 100;
    DrawFrame(ct - 1, cl, ch, cw, fillAttr, frameAttr, style);
    while (cl > left || ct > top) {
      if (cl > left) cl -= 2;
      if (ct > top) ct -= 2;
      ch += 2;
      cw += 4;
      while (ct + ch > top + height - 1) --ch;
      while (cl + cw > left + width - 1) --cw;
      if (cl < left) cl = left;
      if (ct < top) ct = top;
      hertz += 200;
      DrawFrame(ct, cl, ch, cw, fillAttr, frameAttr, style);
      if (sound) Sound(hertz);
      Delay(2);
    }
    if (sound) NoSound();
  }
  DrawFrame(top, left, height, width, fillAttr, frameAttr, style);
}

void FarewellWipe(std::string_view text) {
  constexpr int StripWidth = 10;
  constexpr int Strips = platform::ScreenCols / StripWidth;
  WriteAt(platform::ScreenRows, 1, 0x1F, Centre(text, platform::ScreenCols, ' '));
  for (int s = 0; s < Strips; ++s) {
    for (int step = 1; step < platform::ScreenRows; ++step)
      ScrollRegion(1, StripWidth * s + 1, platform::ScreenRows, StripWidth, 1, false, 0x07);
  }
  CurrentAttr = 7;
  GotoRowCol(2, 1);
  // The line the wipe leaves on row 1 is the one to leave on the shell's screen.
  SetClosingLine(text);
}

}  // namespace tui
