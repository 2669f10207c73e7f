// When the terminal sends the grid. A frame the user waits for goes out at once;
// only while the screen keeps changing (a loop that draws between input queries,
// a mouse button held, an animation paced by Delay) are frames spaced by the
// frame clock, at most one every Interval, and then a wait for input ends in time
// for the next frame. While nothing changes, a wait sleeps until input comes.
//
// The pacer does no I/O and reads no clock: the terminal gives it the time and
// acts on its answers.
#pragma once

#include <array>
#include <chrono>
#include <optional>

#include "tui/platform/platform.h"

namespace tui::platform {

class FramePacer {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr Clock::duration Interval = std::chrono::milliseconds(16);

  // An input query found nothing new: whether the grid changed since the last
  // query that did, which then sees the grid as it is now.
  bool DrawnSinceLastQuery(const CellBuffer& cells);

  // Whether the frame clock lets a frame go out now.
  bool Due(Clock::time_point now) const { return !lastFrame_ || now - *lastFrame_ >= Interval; }
  // Whether a pending frame goes out now: at once unless the screen is in motion,
  // and in motion when the frame clock lets it.
  bool SendNow(bool pending, bool moving, Clock::time_point now) const {
    return pending && (!moving || Due(now));
  }
  // When a wait must end to send the next frame: while a frame is pending or the
  // program keeps drawing. None while nothing changes: the wait lasts until input.
  std::optional<Clock::time_point> NextFrame(bool pending, bool drawing, Clock::time_point now) const;

  void Sent(Clock::time_point now) { lastFrame_ = now; }

 private:
  std::array<ScreenCell, ScreenCellCount> seen_{};  // the grid at the last query
  std::optional<Clock::time_point> lastFrame_;       // none before the first frame
};

}  // namespace tui::platform
