/*
 * Finds the idle marks a program writes into its output and polls a log file until they satisfy a
 * condition.
 */
#include "support/idle_marks.h"

#include <fstream>
#include <iterator>
#include <thread>

namespace testing_support {

IdleMarks IdleMarksIn(std::string_view output) {
  IdleMarks marks;
  for (std::size_t at = output.find(IdleMarkStart); at != std::string_view::npos;
       at = output.find(IdleMarkStart, at + 1)) {
    const std::size_t end = output.find(IdleMarkEnd, at);
    if (end == std::string_view::npos) break;  // the rest is still to come
    const std::size_t digits = at + IdleMarkStart.size();
    ++marks.Count;
    // Each complete mark overwrites the last, so InputRead ends as the newest mark's number;
    // stoull throws if no digits follow the start.
    marks.InputRead = std::stoull(std::string(output.substr(digits, end - digits)));
  }
  return marks;
}

bool WaitForIdleMarks(const std::string& logPath, const std::function<bool(const IdleMarks&)>& holds,
                      std::chrono::milliseconds timeout) {
  const auto until = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    std::ifstream in(logPath, std::ios::binary);
    const std::string output((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The whole log is read anew each round, and checked before the clock, so even a zero timeout
    // gets one look.
    if (holds(IdleMarksIn(output))) return true;
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

}  // namespace testing_support
