// The glyphs as each kind of terminal gets them: UTF-8, UTF-8 where ambiguous glyphs
// are wide, code page 437 bytes, and another character set (DEC special graphics and
// the set's own characters); never a byte a terminal takes as a control.
#include "tui/platform/terminal/glyph_encoding.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using tui::platform::CharsetOfCodeset;
using tui::platform::GlyphEncoding;
using tui::platform::LocaleCharset;

// ISO 8859-1: one byte for each character up to 255, none above.
std::string Latin1(char32_t cp) { return cp <= 0xFF ? std::string(1, static_cast<char>(cp)) : std::string(); }

TEST(GlyphEncoding, CodesetNames) {
  for (const char* name : {"UTF-8", "utf8", "UTF8"}) EXPECT_EQ(CharsetOfCodeset(name), LocaleCharset::Utf8) << name;
  for (const char* name : {"IBM437", "CP437", "cp437"}) EXPECT_EQ(CharsetOfCodeset(name), LocaleCharset::Cp437) << name;
  for (const char* name : {"ANSI_X3.4-1968", "ISO-8859-1", "KOI8-R", ""})
    EXPECT_EQ(CharsetOfCodeset(name), LocaleCharset::Other) << name;
}

TEST(GlyphEncoding, NoGlyphIsAControl) {
  const std::vector<std::pair<const char*, GlyphEncoding>> encodings = {
      {"utf8", GlyphEncoding::Utf8()},
      {"narrow", GlyphEncoding::Utf8Narrow()},
      {"cp437", GlyphEncoding::Cp437Bytes("")},
      {"latin1", GlyphEncoding::Local(Latin1)},
      {"ascii", GlyphEncoding::Local([](char32_t) { return std::string(); })},
      // A set whose characters are two bytes, or controls: none of it is taken.
      {"wide", GlyphEncoding::Local([](char32_t) { return std::string("\xA4\xA2"); })},
      {"c1", GlyphEncoding::Local([](char32_t) { return std::string("\x9B"); })},
  };
  for (const auto& [name, encoding] : encodings) {
    for (int code = 0; code < 256; ++code) {
      const auto glyph = encoding.Of(static_cast<std::uint8_t>(code)).View();
      ASSERT_FALSE(glyph.empty()) << name << " " << code;
      const bool utf8 = encoding.Charset() == LocaleCharset::Utf8;
      if (!utf8) {
        ASSERT_EQ(glyph.size(), 1u) << name << " " << code;
      }
      for (const char c : glyph) {
        const auto b = static_cast<unsigned char>(c);
        ASSERT_TRUE(b >= 0x20 && b != 0x7F) << name << " " << code;
        ASSERT_FALSE(!utf8 && b >= 0x80 && b < 0xA0 && (b == 0x9B || encoding.Charset() != LocaleCharset::Cp437))
            << name << " " << code;
      }
    }
  }
}

TEST(GlyphEncoding, EachFormOfTheGlyphs) {
  struct Case {
    std::uint8_t Code;
    const char* Narrow;  // "dec:x" for DEC special graphics x
    const char* Cp437;
    const char* Latin1;
  } cases[] = {
      {0xC9, "dec:l", "\xC9", "dec:l"},        // ╔ as the single corner
      {0xCD, "dec:q", "\xCD", "dec:q"},        // ═
      {0xB3, "dec:x", "\xB3", "dec:x"},        // │
      {0xB0, "dec:a", "\xB0", "dec:a"},        // ░ as the checkerboard
      {0x07, "dec:~", "\xF9", "dec:~"},        // • (BEL as a byte)
      {0x1E, "^", "^", "^"},                   // ▲
      {0x1F, "v", "v", "v"},                   // ▼
      {0x10, ">", ">", ">"},                   // ►
      {0x82, "?", "\x82", "\xE9"},             // é: ambiguous; Latin-1 has it
      {0x80, "\xC3\x87", "\x80", "\xC7"},      // Ç: narrow everywhere
      {0xF8, "dec:f", "\xF8", "\xB0"},         // °: the set's own before DEC's
      {0xE3, "dec:{", "\xE3", "dec:{"},        // π, which Latin-1 lacks
      {0xF0, "?", "\xF0", "?"},                // ≡, which neither has
      {0xDC, " ", "\xDC", " "},                // ▄: a blank
      {0x9B, "\xC2\xA2", "?", "\xA2"},         // ¢; 155 is CSI on the Linux console
      {0x00, " ", " ", " "},
      {'A', "A", "A", "A"},
  };
  const GlyphEncoding narrow = GlyphEncoding::Utf8Narrow(), cp437 = GlyphEncoding::Cp437Bytes(""),
                      latin1 = GlyphEncoding::Local(Latin1);
  const auto form = [](const GlyphEncoding& e, std::uint8_t code) {
    const auto& g = e.Of(code);
    return (g.DecGraphics ? "dec:" : "") + std::string(g.View());
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.Code));
    EXPECT_EQ(form(narrow, c.Code), c.Narrow);
    EXPECT_EQ(form(cp437, c.Code), c.Cp437);
    EXPECT_EQ(form(latin1, c.Code), c.Latin1);
  }
  EXPECT_FALSE(GlyphEncoding::Utf8().Designates());
  EXPECT_FALSE(cp437.Designates());
  EXPECT_EQ(GlyphEncoding::Cp437Bytes("\x1b(U").TextSet(), "\x1b(U");
  EXPECT_EQ(latin1.TextSet(), "\x1b(B");
  EXPECT_EQ(latin1.Text("\xC9" "ab\x82"), "?ab\xE9") << "a line of text has no DEC glyph";
}

// The locale the program starts in decides, by its set, also where it is not
// installed (its name still says the set); the program's own locale stays C.
TEST(GlyphEncoding, TheLocaleOfTheEnvironment) {
  struct Case {
    const char* LcAll;
    LocaleCharset Charset;
  } cases[] = {{"C", LocaleCharset::Other}, {"C.UTF-8", LocaleCharset::Utf8},
               {"xx_YY.UTF-8", LocaleCharset::Utf8}, {"xx_YY.IBM437@euro", LocaleCharset::Cp437},
               {"xx_YY", LocaleCharset::Other}};
  const char* before = std::getenv("LC_ALL");
  const std::string saved = before ? before : "";
  for (const Case& c : cases) {
    setenv("LC_ALL", c.LcAll, 1);
    EXPECT_EQ(GlyphEncoding::FromLocale(false).Charset(), c.Charset) << c.LcAll;
    EXPECT_STREQ(std::setlocale(LC_CTYPE, nullptr), "C");
  }
  setenv("LC_ALL", "xx_YY.IBM437", 1);
  EXPECT_EQ(GlyphEncoding::FromLocale(true).TextSet(), "\x1b(U") << "the Linux console's own font";
  if (before) setenv("LC_ALL", saved.c_str(), 1);
  else unsetenv("LC_ALL");
}

}  // namespace
