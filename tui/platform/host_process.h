// What the host process offers every platform alike: the words the program was
// started with, its standard output and standard error, and a steady clock.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tui::platform {

enum class OutputStream : std::uint8_t { Output, Error };

// The arguments after the program's name, one word each.
std::vector<std::string> ArgumentWords(int argc, char** argv);
// The command tail the words make: a blank before each word.
std::string CommandTailOf(const std::vector<std::string>& words);
// Writes all of Text to standard output or standard error, as it stands; false when
// the stream took less (closed, full, or an error).
bool WriteStandardStream(OutputStream stream, std::string_view text);
// Milliseconds of a clock that only goes forward, from some fixed moment.
std::uint64_t SteadyMilliseconds();

// Opens /dev/null on each of standard input, output and error that the program was
// started with closed, so no file it opens later is handed descriptor 0, 1 or 2 (a
// report or a listing would land in it). A stream closed at start stays closed for
// WriteStandardStream: writing to it fails, as it did.
void GuardStandardStreams();

}  // namespace tui::platform
