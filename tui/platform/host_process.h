// What the host process offers every platform alike: the words the program was
// started with, its standard output and standard error, and a steady clock.
#pragma once

#include <csignal>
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

// The signals that ask the program to stop.
inline constexpr int StopSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// What the program does on its way out after a stop signal (StopSignals), before it
// ends: set by the kit, which removes the temporary files that are live. A host may
// run it inside a signal handler: it makes async-signal-safe calls only. Nothing is
// done until one is set.
void SetStopCleanup(void (*cleanup)());
void RunStopCleanup();

// The stop signals held while it lives and as they were after: a step and the note
// that it was made (a file created, and entered on the list of those to remove)
// happen together, with no handler between them, and a file rewritten in place is
// whole before a signal can end the program. Holds nest and may end in any order:
// the signals are held from the first until the last has ended.
class StopSignalsHeld {
 public:
  StopSignalsHeld();
  ~StopSignalsHeld();
  StopSignalsHeld(const StopSignalsHeld&) = delete;
  StopSignalsHeld& operator=(const StopSignalsHeld&) = delete;
};

}  // namespace tui::platform
