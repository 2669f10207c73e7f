// The program's announcements that it sleeps waiting for input, which it writes to
// its terminal when DIALSHIFT_IDLE_MARKS is set: ESC _ "dialshift-idle N" ESC \, N
// the bytes it has read from the terminal so far but for the terminal's answers to
// its requests (device attributes, a mode's state, the cursor's place). Terminals ignore them (an APC
// string); tests read them from the output to know that what they typed has been
// read and answered.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace testing_support {

inline constexpr std::string_view IdleMarkStart = "\x1b_dialshift-idle ";
inline constexpr std::string_view IdleMarkEnd = "\x1b\\";

struct IdleMarks {
  long Count = 0;
  std::uint64_t InputRead = 0;  // by the last one
};

// The announcements in Output, all a terminal was sent.
IdleMarks IdleMarksIn(std::string_view output);

// Waits until the output logged to LogPath (by a terminal emulator or tmux) holds
// announcements for which Holds is true; false after Timeout.
bool WaitForIdleMarks(const std::string& logPath, const std::function<bool(const IdleMarks&)>& holds,
                      std::chrono::milliseconds timeout);

}  // namespace testing_support
