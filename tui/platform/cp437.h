// Code page 437, the PC's character set, and Unicode.
//
// Every one of the 256 codes has a glyph: 1..31 and 127 show as the PC's symbols
// (smileys, card suits, arrows, the house), not as control characters, and NUL shows
// as a blank. The reverse mapping turns text that arrives as Unicode (keys typed,
// names from the file system) into the code that shows the same glyph, if any.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tui::platform {

// The Unicode code point of the glyph code Code shows.
char32_t Cp437ToUnicode(std::uint8_t code);
// The same glyph as UTF-8 (one to three bytes, never a control character).
std::string_view Cp437ToUtf8(std::uint8_t code);
// The code that shows the glyph of Unicode code point Cp; none for characters that
// code page 437 lacks and for control characters.
std::optional<std::uint8_t> UnicodeToCp437(char32_t cp);

// Decodes one UTF-8 character from the front of Bytes. Returns the number of bytes it
// takes (0 when Bytes holds only the beginning of a character, so more must arrive)
// and stores the code point, or U+FFFD for a malformed sequence (then 1 byte).
std::size_t DecodeUtf8(std::string_view bytes, char32_t& cp);

// UTF-8 text as code page 437: each character that has a glyph there becomes its
// code; others, and malformed bytes, become Missing.
std::string Utf8ToCp437(std::string_view utf8, char missing = '?');
// Code page 437 text as UTF-8, glyph by glyph: never a control character.
std::string Cp437TextToUtf8(std::string_view text);
// Host text (a report that may name a path) as the screen would show it, as UTF-8:
// each character with a glyph as itself, anything else (a control character, a
// malformed byte) as '?'. Nothing of it can reach a terminal as a control.
std::string PrintableUtf8(std::string_view utf8);

}  // namespace tui::platform
