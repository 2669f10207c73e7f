// String and number helpers. Texts are byte strings in code page 437 of at most
// 255 characters; a result that would grow longer keeps its first 255.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tui {

using Text = std::string;
inline constexpr std::size_t MaxTextLength = 255;

// Cuts a text to the 255 characters a text may hold.
Text CutText(std::string_view s);

Text IntToText(std::int32_t value, std::int16_t width);
std::int32_t RealToInt(double r);
Text CommandLine();
// What CommandLine makes of a command tail: one blank appended, a to z upper-cased.
Text CommandLineOf(std::string_view tail);
Text Trim(std::string_view s);
Text ReplaceAll(std::string_view s, std::string_view find, std::string_view repl);
bool IsBlank(std::string_view s);
std::uint8_t ChooseByte(bool flag, std::uint8_t a, std::uint8_t b);
Text ChooseText(bool flag, std::string_view a, std::string_view b);
std::int32_t ChooseLong(bool flag, std::int32_t a, std::int32_t b);
std::int32_t MaxLong(std::int32_t a, std::int32_t b);
std::int32_t MinLong(std::int32_t a, std::int32_t b);
int CountParts(std::string_view s, char sep);
Text NthPart(std::string_view s, int n, char sep);
Text StripChar(std::string_view s, char ch);
Text UpperAscii(std::string_view s);
Text RepeatChar(char ch, int n);
Text PadLeft(std::string_view s, int width, char ch);
Text PadRight(std::string_view s, int width, char ch);
Text Centre(std::string_view s, int width, char ch);
Text LeftPart(std::string_view s, int n);
Text RightPart(std::string_view s, int n);

}  // namespace tui
