// Code page 437 to Unicode and back: every code has one glyph of its own.
#include "tui/platform/cp437.h"

#include <gtest/gtest.h>

namespace {

using namespace tui::platform;

TEST(Cp437, EveryCodeButNulComesBackFromItsGlyph) {
  // Code 0 is left out because its glyph is a blank, which converts back to 32. The counter is an
  // int, since a byte would wrap at 255 and never end the loop.
  for (int code = 1; code < 256; ++code) {
    const auto back = UnicodeToCp437(Cp437ToUnicode(static_cast<std::uint8_t>(code)));
    ASSERT_TRUE(back) << code;
    EXPECT_EQ(*back, code);
    EXPECT_GE(Cp437ToUnicode(static_cast<std::uint8_t>(code)), U' ') << "no control character as a glyph";
  }
  EXPECT_EQ(Cp437ToUnicode(0), U' ');
  EXPECT_EQ(UnicodeToCp437(U' '), 32);
}

TEST(Cp437, ControlsAndMissingCharactersHaveNoCode) {
  for (char32_t cp : {U'\0', U'\x01', U'\x1b', U'\x7f', U'€', U'ł', U'\U0001F600'})
    EXPECT_FALSE(UnicodeToCp437(cp)) << static_cast<unsigned>(cp);
}

TEST(Cp437, Utf8TextConvertsCharacterByCharacter) {
  EXPECT_EQ(Utf8ToCp437("Caf\xc3\xa9 \xe2\x96\x91\xe2\x82\xac"), "Caf\x82 \xb0?");
  // The literal is split so that the escape \xff does not swallow the b. The final \xc3 opens a
  // two-byte sequence that never ends, so it gives one '_'.
  EXPECT_EQ(Utf8ToCp437("a\xff" "b\xc3", '_'), "a_b_") << "malformed and cut-short bytes";
  EXPECT_EQ(Cp437ToUtf8(0xC9), "\xe2\x95\x94");
}

}  // namespace
