/*
 * Gates frames of a moving screen by three tests: the 16 ms clock, an answer still awaited, and
 * the delay the last answer took. Sent and Answered record the times and flags that Due and
 * NextFrame then weigh.
 */
#include "tui/platform/terminal/frame_pacer.h"

#include <algorithm>

namespace tui::platform {

bool FramePacer::DrawnSinceLastQuery(const CellBuffer& cells) {
  if (seen_ == cells.Cells()) {
    ++stillQueries_;
    return false;
  }
  seen_ = cells.Cells();
  stillQueries_ = 0;
  return true;
}

bool FramePacer::Due(Clock::time_point now) {
  // Set even when the result is false, so retries count from the first call.
  if (!animationSince_) animationSince_ = now;
  const auto from = AnimationShowsFrom();
  return ClockAllows(now) && !HeldForAnswer() && (!from || now >= *from);
}

std::optional<FramePacer::Clock::time_point> FramePacer::AnimationShowsFrom() const {
  if (!answers_ || lastFrameMoving_ || !animationSince_) return std::nullopt;
  return *animationSince_ + answerDelay_;
}

std::optional<FramePacer::Clock::time_point> FramePacer::NextFrame(Clock::time_point now) const {
  if (HeldForAnswer()) return std::nullopt;
  // When the clock refuses, lastFrame_ has a value: last frame at 100 ms, now 110, gives 116.
  Clock::time_point next = ClockAllows(now) ? now + Interval : *lastFrame_ + Interval;
  if (const auto from = AnimationShowsFrom()) next = std::max(next, *from);
  return next;
}

std::optional<FramePacer::Clock::time_point> FramePacer::WaitUntil(bool pending, bool drawing, bool held,
                                                                   Clock::time_point now) {
  if (pending || drawing) {
    quietHold_ = false;
    return NextFrame(now);
  }
  if (!held) return std::nullopt;
  // A second quiet wait gets no deadline, or an idle held button would keep waking the loop.
  if (quietHold_) return std::nullopt;
  quietHold_ = true;
  return NextFrame(now);
}

bool FramePacer::Sent(Clock::time_point now, bool moving) {
  lastFrame_ = now;
  lastFrameMoving_ = moving;
  if (!moving) animationSince_.reset();
  // One request at a time, and only to a terminal known to answer.
  if (!moving || !answers_ || awaitingAnswer_) return false;
  Asked(now);
  return true;
}

void FramePacer::Answered(Clock::time_point now) {
  // An answer nobody awaits, such as one after GiveUpAnswer, leaves the delay unchanged.
  if (awaitingAnswer_) answerDelay_ = now - askedAt_;
  answers_ = true;
  awaitingAnswer_ = false;
}

}  // namespace tui::platform
