/*
 * Builds new strings from views passed in, and converts between numbers and text; no state is kept
 * between calls. The functions whose result can outgrow its input pass it through the
 * 255-character cut, while those that only shorten or recase a text return whatever length is
 * left. Larger helpers are layered on smaller ones: centring pads left and then right, and picking
 * a part counts the parts first. Out-of-range counts and unusable numbers give an empty text or 0
 * instead of an error.
 */
#include "tui/text.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "tui/platform/platform.h"

namespace tui {

Text CutText(std::string_view s) { return Text(s.substr(0, std::min(s.size(), MaxTextLength))); }

// Width is a minimum and the sign counts towards it: -42 at width 5 gets two blanks in front,
// while 12345 at width 3 keeps its five digits.
Text IntToText(std::int32_t value, std::int16_t width) {
  Text digits = std::to_string(value);
  if (width > 0 && static_cast<int>(digits.size()) < width)
    digits.insert(0, static_cast<std::size_t>(width) - digits.size(), ' ');
  return CutText(digits);
}

std::int32_t RealToInt(double r) {
  // The fixed-point text with two decimals, read back without its fraction: R
  // truncated toward zero, except that a fraction that rounds up at two decimals carries.
  if (!std::isfinite(r)) return 0;
  char buffer[64];
  // A huge value is cut off at the buffer's end, but the digits left still make strtoll saturate,
  // so the range check below returns 0.
  std::snprintf(buffer, sizeof buffer, "%17.2f", r);
  std::string text(buffer);
  if (text.size() < 3) return 0;
  // Drops the point and both decimals: 2.996 prints as 3.00 and gives 3, 2.99 gives 2.
  text.resize(text.size() - 3);
  const auto first = text.find_first_not_of(' ');
  if (first == std::string::npos) return 0;
  char* end = nullptr;
  const long long value = std::strtoll(text.c_str() + first, &end, 10);
  if (end == text.c_str() + first || *end != '\0') return 0;
  if (value < INT32_MIN || value > INT32_MAX) return 0;
  // "-0" reads as 0, as the text says.
  return static_cast<std::int32_t>(value);
}

Text CommandLine() { return CommandLineOf(platform::Host().CommandTail()); }

// The blank goes on before the cut, so a tail of 255 or more characters comes back without it.
Text CommandLineOf(std::string_view tail) { return UpperAscii(CutText(std::string(tail) + " ")); }

Text Trim(std::string_view s) {
  const auto first = s.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  const auto last = s.find_last_not_of(' ');
  return Text(s.substr(first, last - first + 1));
}

Text ReplaceAll(std::string_view s, std::string_view find, std::string_view repl) {
  Text result(s);
  if (find.empty()) return result;
  // Every search starts again from the beginning, so an occurrence a replacement
  // forms with its neighbours is replaced as well. A Repl holding Find would never
  // end; it is refused by leaving the text as it is after one pass.
  const bool endless = repl.find(find) != std::string_view::npos;
  // With "aa" replaced by "a", "aaaa" shrinks to "aaa", "aa" and at last "a".
  for (auto at = result.find(find); at != Text::npos; at = result.find(find)) {
    result.replace(at, find.size(), repl);
    if (endless) break;
  }
  return CutText(result);
}

bool IsBlank(std::string_view s) { return s.find_first_not_of(' ') == std::string_view::npos; }

std::uint8_t ChooseByte(bool flag, std::uint8_t a, std::uint8_t b) { return flag ? a : b; }
Text ChooseText(bool flag, std::string_view a, std::string_view b) { return Text(flag ? a : b); }
std::int32_t ChooseLong(bool flag, std::int32_t a, std::int32_t b) { return flag ? a : b; }
std::int32_t MaxLong(std::int32_t a, std::int32_t b) { return a > b ? a : b; }
std::int32_t MinLong(std::int32_t a, std::int32_t b) { return a < b ? a : b; }

int CountParts(std::string_view s, char sep) {
  int count = 1;
  for (char c : s)
    if (c == sep) ++count;
  return count;
}

Text NthPart(std::string_view s, int n, char sep) {
  if (n < 1 || CountParts(s, sep) < n) return {};
  std::string_view rest = s;
  // The count check above guarantees a separator here; without it, npos + 1 would wrap to 0 and an
  // earlier part would be returned.
  for (int i = 1; i < n; ++i) rest.remove_prefix(rest.find(sep) + 1);
  return Text(rest.substr(0, rest.find(sep)));
}

Text StripChar(std::string_view s, char ch) {
  Text result;
  for (char c : s)
    if (c != ch) result.push_back(c);
  return result;
}

Text UpperAscii(std::string_view s) {
  Text result(s);
  for (char& c : result)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return result;
}

Text RepeatChar(char ch, int n) {
  if (n <= 0) return {};
  return Text(static_cast<std::size_t>(std::min<int>(n, MaxTextLength)), ch);
}

Text PadLeft(std::string_view s, int width, char ch) {
  if (width <= 0) return {};
  if (static_cast<int>(s.size()) >= width) return CutText(s.substr(0, static_cast<std::size_t>(width)));
  return CutText(RepeatChar(ch, width - static_cast<int>(s.size())) + Text(s));
}

Text PadRight(std::string_view s, int width, char ch) {
  if (width <= 0) return {};
  if (static_cast<int>(s.size()) >= width) return CutText(s.substr(0, static_cast<std::size_t>(width)));
  return CutText(Text(s) + RepeatChar(ch, width - static_cast<int>(s.size())));
}

Text Centre(std::string_view s, int width, char ch) {
  const int len = static_cast<int>(s.size());
  if (width <= len) return Text(s);
  // A text of 3 in a width of 10 is first padded to 1 + 5 = 6, so 3 fill characters stand before
  // it and 4 after.
  return PadRight(PadLeft(s, len / 2 + width / 2, ch), width, ch);
}

Text LeftPart(std::string_view s, int n) {
  // A count above 127 gives an empty text, not the whole one.
  if (s.empty() || n < 1 || n > 127) return {};
  return Text(s.substr(0, static_cast<std::size_t>(n)));
}

Text RightPart(std::string_view s, int n) {
  if (s.empty() || n < 1 || n > 127) return {};
  // The smaller of the two keeps the subtraction below from wrapping when the text is shorter than
  // N.
  const std::size_t count = std::min(s.size(), static_cast<std::size_t>(n));
  return Text(s.substr(s.size() - count));
}

}  // namespace tui
