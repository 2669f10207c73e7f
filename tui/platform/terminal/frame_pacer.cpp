#include "tui/platform/terminal/frame_pacer.h"

namespace tui::platform {

bool FramePacer::DrawnSinceLastQuery(const CellBuffer& cells) {
  if (seen_ == cells.Cells()) return false;
  seen_ = cells.Cells();
  return true;
}

std::optional<FramePacer::Clock::time_point> FramePacer::NextFrame(Clock::time_point now) const {
  if (HeldForAnswer()) return std::nullopt;
  return ClockAllows(now) ? now + Interval : *lastFrame_ + Interval;
}

std::optional<FramePacer::Clock::time_point> FramePacer::WaitUntil(bool pending, bool drawing, bool held,
                                                                   Clock::time_point now) {
  if (pending || drawing) {
    quietHold_ = false;
    return NextFrame(now);
  }
  if (!held) return std::nullopt;
  if (quietHold_) return std::nullopt;
  quietHold_ = true;
  return NextFrame(now);
}

bool FramePacer::Sent(Clock::time_point now, bool moving) {
  lastFrame_ = now;
  // One request at a time, and only to a terminal known to answer.
  if (!moving || !answers_ || awaitingAnswer_) return false;
  awaitingAnswer_ = true;
  return true;
}

void FramePacer::Answered() {
  answers_ = true;
  awaitingAnswer_ = false;
}

}  // namespace tui::platform
