/*
 * Checks the text helpers by comparing literal inputs with exact results, edge cases included.
 * Most tests call free functions and share no state. The command line test alone needs the kit
 * fixture, because CommandLine draws on the tail held by the fixture's host, which must be set
 * before the call.
 */
#include "tui/text.h"

#include <gtest/gtest.h>

#include "support/kit_fixture.h"

namespace {

using namespace tui;

TEST(TextTest, IntToText) {
  // The width is a minimum: 5 gains two leading blanks to fill 3, while 123456 keeps all its
  // digits.
  EXPECT_EQ(IntToText(5, 3), "  5");
  EXPECT_EQ(IntToText(-12, 0), "-12");
  EXPECT_EQ(IntToText(123456, 3), "123456");
  EXPECT_EQ(IntToText(65535, 5), "65535");
  EXPECT_EQ(IntToText(0, 5), "    0");
}

// 3.994 becomes 3.99 and truncates to 3, but 3.996 becomes 4.00 and gives 4. Truncation goes
// toward zero, so -2.5 gives -2. Values beyond 32 bits, such as 1e12, give 0.
TEST(TextTest, RealToIntRoundsToHundredthsThenTruncates) {
  struct Case {
    double r;
    std::int32_t expected;
  } cases[] = {{3.994, 3}, {3.996, 4}, {-2.5, -2}, {2.998, 3}, {0.0, 0}, {-0.001, 0},
               {15.99, 15}, {1e12, 0}, {-1e12, 0}, {2147483647.0, 2147483647}};
  for (const auto& c : cases) EXPECT_EQ(RealToInt(c.r), c.expected) << c.r;
}

TEST(TextTest, TrimBlankAndParts) {
  EXPECT_EQ(Trim("  a b  "), "a b");
  EXPECT_EQ(Trim("    "), "");
  EXPECT_EQ(Trim(""), "");
  EXPECT_TRUE(IsBlank(""));
  EXPECT_TRUE(IsBlank("   "));
  EXPECT_FALSE(IsBlank("  x "));
  const std::string choices = "~Save Changes;~Quit without saving;~Abort";
  EXPECT_EQ(CountParts("", ';'), 1);
  EXPECT_EQ(CountParts(choices, ';'), 3);
  EXPECT_EQ(NthPart(choices, 1, ';'), "~Save Changes");
  EXPECT_EQ(NthPart(choices, 2, ';'), "~Quit without saving");
  EXPECT_EQ(NthPart(choices, 3, ';'), "~Abort");
  // Parts count from 1. A number out of range gives the same empty text as an empty part, so only
  // CountParts can tell them apart.
  EXPECT_EQ(NthPart(choices, 4, ';'), "");
  EXPECT_EQ(NthPart("a;;b", 2, ';'), "");
  EXPECT_EQ(NthPart("a;;b", 3, ';'), "b");
  EXPECT_EQ(NthPart("x", 0, ';'), "");
}

TEST(TextTest, ReplaceAllSearchesAgainFromTheStart) {
  EXPECT_EQ(ReplaceAll("  ~Up/Down  ", "~", ""), "  Up/Down  ");
  // Removing the inner "ab" leaves "ab", which goes too; a single left-to-right pass would leave
  // it.
  EXPECT_EQ(ReplaceAll("aabb", "ab", ""), "") << "a replacement forms a new occurrence";
  EXPECT_EQ(ReplaceAll("abc", "", "x"), "abc");
  EXPECT_EQ(ReplaceAll("abc", "b", "bb"), "abbc") << "a Repl holding Find stops after one pass";
}

TEST(TextTest, StripUpperRepeat) {
  EXPECT_EQ(StripChar("~Please ~Wait", '~'), "Please Wait");
  EXPECT_EQ(UpperAscii(" /mono /ns \x82\xE1"), " /MONO /NS \x82\xE1");
  EXPECT_EQ(RepeatChar('x', 0), "");
  EXPECT_EQ(RepeatChar('x', 3), "xxx");
  EXPECT_EQ(RepeatChar('x', 300).size(), 255u);
}

TEST(TextTest, PaddingAndCentring) {
  EXPECT_EQ(PadLeft("7", 2, '0'), "07");
  EXPECT_EQ(PadLeft("0", 2, '0'), "00");
  EXPECT_EQ(PadLeft("42", 2, '0'), "42");
  // Text that is too long is cut to its first characters, whereas Centre returns it whole.
  EXPECT_EQ(PadLeft("123", 2, '0'), "12");
  EXPECT_EQ(PadRight("abc", 5, '.'), "abc..");
  EXPECT_EQ(PadLeft("abc", 5, '.'), "..abc");
  EXPECT_EQ(PadLeft("abcdef", 4, '.'), "abcd");
  EXPECT_EQ(Centre("abcdef", 4, '.'), "abcdef");
  const Text ten = Centre("0123456789", 80, ' ');
  EXPECT_EQ(ten.find('0'), 35u);
  EXPECT_EQ(ten.size(), 80u);
  // Eleven characters leave 69 blanks: 34 go left and the odd one goes right.
  const Text eleven = Centre("0123456789A", 80, ' ');
  EXPECT_EQ(eleven.find('0'), 34u);
  EXPECT_EQ(eleven.size() - eleven.find('A') - 1, 35u);
}

TEST(TextTest, LeftAndRightParts) {
  EXPECT_EQ(LeftPart("abcdef", 0), "");
  EXPECT_EQ(LeftPart("abcdef", 2), "ab");
  EXPECT_EQ(LeftPart("abc", 10), "abc");
  EXPECT_EQ(RightPart("abcdef", 128), "");
  EXPECT_EQ(RightPart("abcdef", 2), "ef");
  EXPECT_EQ(RightPart("", 2), "");
}

TEST(TextTest, ChoosersAndBounds) {
  EXPECT_EQ(MaxLong(-1, 0), 0);
  EXPECT_EQ(MinLong(5, 5), 5);
  EXPECT_EQ(ChooseByte(true, 1, 2), 1);
  EXPECT_EQ(ChooseText(false, "a", "b"), "b");
  EXPECT_EQ(ChooseLong(false, 1, 2), 2);
}

TEST(TextTest, ResultsKeepAtMost255Characters) {
  EXPECT_EQ(PadRight("x", 300, ' ').size(), 255u);
  EXPECT_EQ(CutText(std::string(400, 'a')).size(), 255u);
}

class CommandLineTest : public testing_support::KitTest {};

TEST_F(CommandLineTest, IsTheTailWithABlankAppendedInUpperCase) {
  host.Tail = " /mono /ns";
  EXPECT_EQ(CommandLine(), " /MONO /NS ");
  // The changed tail must show in the next call, so a result kept from the first would fail here.
  host.Tail = "";
  EXPECT_EQ(CommandLine(), " ");
}

}  // namespace
