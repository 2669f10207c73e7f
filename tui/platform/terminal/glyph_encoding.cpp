#include "tui/platform/terminal/glyph_encoding.h"

#include <langinfo.h>

#include <algorithm>
#include <climits>
#include <clocale>
#include <cstdlib>
#include <cwchar>
#include <optional>

#include "tui/platform/cp437.h"

namespace tui::platform {

namespace {

// The glyphs whose Unicode East Asian width is ambiguous (or wide), one bit a code:
// a terminal that takes ambiguous as wide shows these two columns wide.
constexpr std::uint32_t AmbiguousBits[8] = {0xFF343AE8, 0x00000000, 0x00000000, 0x00000000,
                                            0x00A62526, 0xFFFE39CF, 0xBFFFFFFF, 0x7DCFFFBF};

bool Ambiguous(std::uint8_t code) { return (AmbiguousBits[code / 32] >> (code % 32)) & 1; }

// Lines and shades as DEC special graphics: every line single, as DEC has only
// those (ncurses falls back the same way for its double-line forms).
char LineOrShade(std::uint8_t code) {
  switch (code) {
    case 0xB3: case 0xBA: return 'x';                                // vertical
    case 0xC4: case 0xCD: return 'q';                                // horizontal
    case 0xDA: case 0xC9: case 0xD5: case 0xD6: return 'l';          // top-left
    case 0xBF: case 0xBB: case 0xB8: case 0xB7: return 'k';          // top-right
    case 0xC0: case 0xC8: case 0xD4: case 0xD3: return 'm';          // bottom-left
    case 0xD9: case 0xBC: case 0xBE: case 0xBD: return 'j';          // bottom-right
    case 0xC3: case 0xCC: case 0xC6: case 0xC7: return 't';          // tee to the right
    case 0xB4: case 0xB9: case 0xB5: case 0xB6: return 'u';          // tee to the left
    case 0xC1: case 0xCA: case 0xCF: case 0xD0: return 'v';          // tee up
    case 0xC2: case 0xCB: case 0xD1: case 0xD2: return 'w';          // tee down
    case 0xC5: case 0xCE: case 0xD7: case 0xD8: return 'n';          // cross
    case 0xB0: case 0xB1: case 0xB2: case 0xDB: return 'a';          // shades, the full block
    case 0x07: case 0xF9: case 0xFA: return '~';                     // bullets
    default: return 0;
  }
}

// The other glyphs DEC special graphics has, for a set without them.
char DecSymbol(std::uint8_t code) {
  switch (code) {
    case 0x04: return '`';  // diamond
    case 0xF8: return 'f';  // degree
    case 0xF1: return 'g';  // plus or minus
    case 0xF3: return 'y';  // less or equal
    case 0xF2: return 'z';  // greater or equal
    case 0xE3: return '{';  // pi
    case 0x9C: return '}';  // pound
    default: return 0;
  }
}

// ASCII stand-ins: the arrows, and a blank for half blocks and the no-break space.
char StandIn(std::uint8_t code) {
  switch (code) {
    case 0x10: case 0x1A: return '>';
    case 0x11: case 0x1B: return '<';
    case 0x18: case 0x1E: return '^';
    case 0x19: case 0x1F: return 'v';
    default: return 0;
  }
}

bool HalfBlockOrSpace(std::uint8_t code) { return code == 0xDC || code == 0xDD || code == 0xDE || code == 0xDF || code == 0xFF; }

EncodedGlyph Bytes(std::string_view bytes, bool dec = false) {
  EncodedGlyph glyph;
  for (std::size_t i = 0; i < bytes.size() && i < glyph.Bytes.size(); ++i) glyph.Bytes[i] = bytes[i];
  glyph.Size = static_cast<std::uint8_t>(std::min(bytes.size(), glyph.Bytes.size()));
  glyph.DecGraphics = dec;
  return glyph;
}

EncodedGlyph Ascii(char c, bool dec = false) { return Bytes(std::string_view(&c, 1), dec); }

// A glyph for a terminal that lacks it or would show it wide: the DEC line or shade,
// an arrow's stand-in, its own form (Own, when it has one), a DEC symbol, a blank
// for a half block, or "?".
EncodedGlyph Fallback(std::uint8_t code, const std::optional<EncodedGlyph>& own) {
  if (const char dec = LineOrShade(code)) return Ascii(dec, true);
  if (const char ascii = StandIn(code)) return Ascii(ascii);
  if (own) return *own;
  if (const char dec = DecSymbol(code)) return Ascii(dec, true);
  if (HalfBlockOrSpace(code)) return Ascii(' ');
  return Ascii('?');
}

std::string Upper(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (c == '-' || c == '_') continue;
    out += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  }
  return out;
}

// The codeset part of a locale name ("en_US.UTF-8@euro" gives "UTF-8").
std::string_view CodesetOfName(std::string_view name) {
  const std::size_t dot = name.find('.');
  if (dot == std::string_view::npos) return {};
  name.remove_prefix(dot + 1);
  return name.substr(0, name.find('@'));
}

// The locale the environment names for LC_CTYPE, as setlocale would look for it.
std::string_view LocaleName() {
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"})
    if (const char* value = std::getenv(variable); value != nullptr && *value != '\0') return value;
  return "C";
}

}  // namespace

LocaleCharset CharsetOfCodeset(std::string_view codeset) {
  const std::string name = Upper(codeset);
  if (name == "UTF8") return LocaleCharset::Utf8;
  if (name == "IBM437" || name == "CP437") return LocaleCharset::Cp437;
  return LocaleCharset::Other;
}

GlyphEncoding GlyphEncoding::Utf8() {
  GlyphEncoding encoding;
  for (int code = 0; code < 256; ++code)
    encoding.glyphs_[static_cast<std::size_t>(code)] = Bytes(Cp437ToUtf8(static_cast<std::uint8_t>(code)));
  return encoding;
}

GlyphEncoding GlyphEncoding::Utf8Narrow() {
  GlyphEncoding encoding;
  encoding.textSet_ = AsciiSet;
  encoding.narrow_ = true;
  for (int c = 0; c < 256; ++c) {
    const auto code = static_cast<std::uint8_t>(c);
    std::optional<EncodedGlyph> own;
    if (!Ambiguous(code)) own = Bytes(Cp437ToUtf8(code));
    encoding.glyphs_[code] = Fallback(code, own);
  }
  return encoding;
}

GlyphEncoding GlyphEncoding::Cp437Bytes(std::string_view textSet) {
  GlyphEncoding encoding;
  encoding.charset_ = LocaleCharset::Cp437;
  encoding.textSet_ = textSet;
  for (int c = 0; c < 256; ++c) {
    const auto code = static_cast<std::uint8_t>(c);
    // Below 32 and DEL are controls everywhere, and 155 is CSI on the Linux console.
    const bool control = code < 0x20 || code == 0x7F || code == 0x9B;
    if (!control) {
      encoding.glyphs_[code] = Ascii(static_cast<char>(code));
    } else if (const char ascii = StandIn(code)) {
      encoding.glyphs_[code] = Ascii(ascii);
    } else {
      // The bullet as the set's own small bullet; NUL shows as a blank.
      encoding.glyphs_[code] = Ascii(code == 0x07 ? '\xF9' : code == 0x00 ? ' ' : '?');
    }
  }
  return encoding;
}

GlyphEncoding GlyphEncoding::Local(const std::function<std::string(char32_t)>& convert) {
  GlyphEncoding encoding;
  encoding.charset_ = LocaleCharset::Other;
  encoding.textSet_ = AsciiSet;
  for (int c = 0; c < 256; ++c) {
    const auto code = static_cast<std::uint8_t>(c);
    const char32_t cp = Cp437ToUnicode(code);
    std::optional<EncodedGlyph> own;
    if (cp < 0x80) {
      own = Ascii(static_cast<char>(cp));
    } else {
      // One byte of the upper half but its controls: a longer character is a double
      // width one of a CJK set, which would break the columns.
      const std::string bytes = convert(cp);
      if (bytes.size() == 1 && static_cast<unsigned char>(bytes[0]) >= 0xA0) own = Bytes(bytes);
    }
    encoding.glyphs_[code] = Fallback(code, own);
  }
  return encoding;
}

std::string GlyphEncoding::Text(std::string_view cp437) const {
  std::string out;
  for (const char c : cp437) {
    const EncodedGlyph& glyph = Of(static_cast<std::uint8_t>(c));
    out += glyph.DecGraphics ? std::string_view("?") : glyph.View();
  }
  return out;
}

GlyphEncoding GlyphEncoding::FromLocale(bool linuxConsole) {
  // A name that gives UTF-8 as its set (C.UTF-8, en_US.utf8) is UTF-8 whether the
  // locale is installed or not: loading it, a third of a megabyte read at every
  // start, would tell nothing more.
  if (CharsetOfCodeset(CodesetOfName(LocaleName())) == LocaleCharset::Utf8) return Utf8();
  LocaleCharset charset = LocaleCharset::Other;
  const bool known = std::setlocale(LC_CTYPE, "") != nullptr;
  // A locale that is not installed still names its set; nothing else can be read of it.
  charset = CharsetOfCodeset(known ? std::string_view(nl_langinfo(CODESET)) : CodesetOfName(LocaleName()));
  GlyphEncoding encoding;
  switch (charset) {
    case LocaleCharset::Utf8:
      encoding = Utf8();
      break;
    case LocaleCharset::Cp437:
      encoding = Cp437Bytes(linuxConsole ? FontSet : "");
      break;
    case LocaleCharset::Other:
      encoding = Local([](char32_t cp) {
        char bytes[MB_LEN_MAX];
        std::mbstate_t state{};
        const std::size_t n = std::wcrtomb(bytes, static_cast<wchar_t>(cp), &state);
        return n == static_cast<std::size_t>(-1) ? std::string() : std::string(bytes, n);
      });
      break;
  }
  // The rest of the program keeps the C locale's rules.
  std::setlocale(LC_CTYPE, "C");
  return encoding;
}

}  // namespace tui::platform
