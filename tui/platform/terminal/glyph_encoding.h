// How the code page 437 glyphs go out to the terminal, for the character set of its
// locale and the width it gives them.
//
// A UTF-8 terminal gets every glyph as UTF-8. One that shows East Asian ambiguous
// glyphs two columns wide (xterm -cjk_width, VTE's "ambiguous = wide") would break
// the frames, so there those glyphs go out narrow: lines and shades as DEC special
// graphics, arrows as ASCII, the rest as "?". A terminal in another character set
// gets the same DEC forms (as ncurses sends its ACS) and the locale's own character
// for any other glyph where the set has it, "?" otherwise. Where the set is code
// page 437 itself (the Linux console with a PC font, a BBS terminal), the bytes go
// out as they are. In every form, no byte that a terminal takes as a control (below
// 32, DEL, and 128 to 159, the 8-bit controls) ever goes out for a glyph.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace tui::platform {

// The G0 designations: DEC special graphics, and the text set.
inline constexpr char DecGraphicsSet[] = "\x1b(0";
inline constexpr char AsciiSet[] = "\x1b(B";
// The Linux console's null mapping: bytes straight to the font, its glyphs for all 256.
inline constexpr char FontSet[] = "\x1b(U";

// One glyph's bytes, and whether they are meant in DEC special graphics.
struct EncodedGlyph {
  std::array<char, 4> Bytes{};
  std::uint8_t Size = 0;
  bool DecGraphics = false;
  std::string_view View() const { return {Bytes.data(), Size}; }
};

enum class LocaleCharset : std::uint8_t { Utf8, Cp437, Other };

// The character set a CODESET name (nl_langinfo) stands for.
LocaleCharset CharsetOfCodeset(std::string_view codeset);

class GlyphEncoding {
 public:
  // Every glyph as UTF-8.
  static GlyphEncoding Utf8();
  // UTF-8 on a terminal that shows East Asian ambiguous glyphs two columns wide.
  static GlyphEncoding Utf8Narrow();
  // The bytes themselves, after TextSet (FontSet on the Linux console, else none).
  static GlyphEncoding Cp437Bytes(std::string_view textSet);
  // Another character set: Convert gives the locale's bytes for a character, empty
  // when the set has none.
  static GlyphEncoding Local(const std::function<std::string(char32_t)>& convert);

  // The encoding for the locale the program was started in (LC_ALL, LC_CTYPE, LANG),
  // read with setlocale and nl_langinfo; the program's own locale stays "C".
  static GlyphEncoding FromLocale(bool linuxConsole);

  const EncodedGlyph& Of(std::uint8_t code) const { return glyphs_[code]; }
  LocaleCharset Charset() const { return charset_; }
  // Whether the glyphs need G0 designations: then TextSet selects the set of the
  // glyphs not in DEC graphics, and the terminal is given AsciiSet back at the end.
  bool Designates() const { return !textSet_.empty(); }
  std::string_view TextSet() const { return textSet_; }
  // Code page 437 text as a line outside the program's screen (after the terminal is
  // given back, where G0 is the text set): a glyph only DEC graphics has as "?".
  std::string Text(std::string_view cp437) const;
  // Whether this is the narrow form of UTF-8 (after the width check).
  bool Narrow() const { return narrow_; }

 private:
  std::array<EncodedGlyph, 256> glyphs_{};
  std::string textSet_;
  LocaleCharset charset_ = LocaleCharset::Utf8;
  bool narrow_ = false;
};

}  // namespace tui::platform
