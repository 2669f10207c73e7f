// When the terminal sends the grid. A frame the user waits for goes out at once;
// only while the screen is in motion (a loop that draws between input queries, a
// mouse button held, an animation paced by Delay) are frames spaced by the frame
// clock, at most one every Interval, and a wait for input then ends in time for
// the next frame. While nothing changes, a wait lasts until input comes.
//
// A terminal that is behind (a serial line, SSH over a poor link) shows a frame
// long after it was sent, and a pty's output queue cannot tell: the terminal's
// answer to a request for its attributes (DA, CSI c) can, since it comes only once
// everything before the request has been shown. So once the terminal has answered
// one request, a request follows each frame of the screen in motion, and no further
// frame in motion goes out until its answer has come: the changes in between merge
// into the next frame, which shows the latest state. The first frame of an animation
// waits as long as the terminal took to answer the last request: a terminal that
// takes that long to show a frame would show this one only once the animation has
// moved on (a box that opens in 36 ms over a serial line shows only as it ends). A
// terminal that never answered keeps the frame clock alone; a frame the user waits
// for never waits.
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
  // Whether the grid stayed as it is over the last Queries such queries.
  bool StillFor(int queries) const { return stillQueries_ >= queries; }

  // Whether a frame of the screen in motion may go out now: the frame clock lets
  // it, the terminal is not still showing the frame before, and the animation has
  // gone on long enough for the terminal to show it. The first call after a frame
  // the user waited for starts the animation.
  bool Due(Clock::time_point now);
  // Whether a pending frame goes out now: at once unless the screen is in motion,
  // and in motion when it is due.
  bool SendNow(bool pending, bool moving, Clock::time_point now) { return pending && (!moving || Due(now)); }
  // The moment the next frame in motion may go out, when it may not now; none
  // while it waits for the terminal's answer, which comes as input.
  std::optional<Clock::time_point> NextFrame(Clock::time_point now) const;
  // A wait for input begins: when it must end for the next frame, or none, when
  // it may last until input comes. It ends for the next frame while one is pending
  // or the program keeps drawing. A loop that polls a held button may not have
  // drawn yet on its first pass: its first quiet wait ends at the next frame too,
  // and only the next quiet one lasts until the mouse reports.
  std::optional<Clock::time_point> WaitUntil(bool pending, bool drawing, bool held, Clock::time_point now);
  // A button went down or up: the held button's quiet is to be seen anew.
  void ButtonsChanged() { quietHold_ = false; }

  // A frame went out at Now, Moving when the screen is in motion. True when a
  // request for the terminal's attributes is to follow it in the same write (and
  // is then taken as sent).
  bool Sent(Clock::time_point now, bool moving);
  // A request went out that was not asked for by Sent (the one after the first
  // screen, which tells whether the terminal answers at all).
  void Asked(Clock::time_point now) {
    awaitingAnswer_ = true;
    askedAt_ = now;
  }
  // The terminal answered a request at Now: it has shown everything sent before it.
  void Answered(Clock::time_point now);
  // The answer awaited is given up on: frames go by the clock alone until another
  // answer comes.
  void GiveUpAnswer() { awaitingAnswer_ = false; }
  // Whether the terminal has answered a request and one is awaited now.
  bool AwaitingAnswer() const { return answers_ && awaitingAnswer_; }
  // Whether a request went out whose answer has not come, answered before or not.
  bool RequestOutstanding() const { return awaitingAnswer_; }
  bool Answers() const { return answers_; }

 private:
  bool ClockAllows(Clock::time_point now) const { return !lastFrame_ || now - *lastFrame_ >= Interval; }
  bool HeldForAnswer() const { return AwaitingAnswer(); }
  // When the first frame of the animation under way may go out, as the last answer's
  // delay says; none when it may go as the clock lets it.
  std::optional<Clock::time_point> AnimationShowsFrom() const;

  std::array<ScreenCell, ScreenCellCount> seen_{};  // the grid at the last query
  int stillQueries_ = 0;  // queries in a row that found the grid unchanged
  std::optional<Clock::time_point> lastFrame_;       // none before the first frame
  bool quietHold_ = false;  // the last wait with a button held found nothing to show
  bool answers_ = false;         // the terminal has answered a request
  bool awaitingAnswer_ = false;  // a request went out and its answer has not come
  Clock::time_point askedAt_{};
  Clock::duration answerDelay_{};  // how long the last answer took to come
  bool lastFrameMoving_ = false;
  std::optional<Clock::time_point> animationSince_;  // the screen moving since then
};

}  // namespace tui::platform
