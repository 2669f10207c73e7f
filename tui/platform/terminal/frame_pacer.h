// When the terminal sends the grid. A frame the user waits for goes out at once;
// only while the screen is in motion (a loop that draws between input queries, a
// mouse button held, an animation paced by Delay) are frames spaced by the frame
// clock, at most one every Interval, and a wait for input then ends in time for
// the next frame. While nothing changes, a wait lasts until input comes.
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
  // The moment the frame clock lets the next frame out, when it does not now.
  Clock::time_point NextFrame(Clock::time_point now) const { return Due(now) ? now + Interval : *lastFrame_ + Interval; }
  // A wait for input begins: when it must end for the next frame, or none, when
  // it may last until input comes. It ends for the next frame while one is pending
  // or the program keeps drawing. A loop that polls a held button may not have
  // drawn yet on its first pass: its first quiet wait ends at the next frame too,
  // and only the next quiet one lasts until the mouse reports.
  std::optional<Clock::time_point> WaitUntil(bool pending, bool drawing, bool held, Clock::time_point now);
  // A button went down or up: the held button's quiet is to be seen anew.
  void ButtonsChanged() { quietHold_ = false; }

  void Sent(Clock::time_point now) { lastFrame_ = now; }

 private:
  std::array<ScreenCell, ScreenCellCount> seen_{};  // the grid at the last query
  std::optional<Clock::time_point> lastFrame_;       // none before the first frame
  bool quietHold_ = false;  // the last wait with a button held found nothing to show
};

}  // namespace tui::platform
