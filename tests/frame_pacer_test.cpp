// When frames go out and how long a wait for input may sleep, on a clock the test
// moves by hand.
#include "tui/platform/terminal/frame_pacer.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using tui::platform::CellBuffer;
using tui::platform::FramePacer;
using tui::platform::ScreenCell;
using Time = FramePacer::Clock::time_point;

const Time Start = Time{} + 100s;

TEST(FramePacer, AFrameTheUserWaitsForGoesOutAtOnceAndMotionIsSpacedByTheClock) {
  FramePacer pacer;
  EXPECT_TRUE(pacer.SendNow(true, true, Start)) << "before any frame the clock holds nothing back";
  pacer.Sent(Start, false);
  struct Case {
    bool Pending, Moving;
    FramePacer::Clock::duration SinceFrame;
    bool Now;
  } cases[] = {
      {false, false, 1ms, false},  // nothing to send
      {true, false, 1ms, true},    // waiting for the user: at once, however recent the last frame
      {true, true, 1ms, false},    // in motion: held for the clock
      {true, true, 15ms, false},
      {true, true, 16ms, true},
      {false, true, 40ms, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "pending " << c.Pending << " moving " << c.Moving << " after "
                                    << c.SinceFrame.count() << " ns");
    EXPECT_EQ(pacer.SendNow(c.Pending, c.Moving, Start + c.SinceFrame), c.Now);
  }
}

TEST(FramePacer, AWaitEndsForTheNextFrameOnlyWhileThereIsSomethingToShow) {
  FramePacer pacer;
  pacer.Sent(Start, false);
  const Time now = Start + 5ms;
  EXPECT_EQ(pacer.WaitUntil(false, false, false, now), std::nullopt) << "nothing moves: sleep until input";
  EXPECT_EQ(pacer.WaitUntil(true, false, false, now), Start + 16ms) << "a frame held by the clock";
  EXPECT_EQ(pacer.WaitUntil(false, true, false, now), Start + 16ms) << "a loop that keeps drawing";
  EXPECT_EQ(pacer.WaitUntil(false, true, false, Start + 30ms), Start + 46ms)
      << "past the frame's moment: a whole interval from now";
}

TEST(FramePacer, AButtonHeldStillSleepsUntilTheMouseReportsAfterOneQuietFrame) {
  FramePacer pacer;
  pacer.Sent(Start, false);
  // A loop polling a held button may be about to draw (an arrow's repeat): its
  // first quiet wait ends at the next frame; the next quiet one lasts.
  EXPECT_EQ(pacer.WaitUntil(false, false, true, Start), Start + 16ms);
  EXPECT_EQ(pacer.WaitUntil(false, false, true, Start + 16ms), std::nullopt);
  EXPECT_EQ(pacer.WaitUntil(false, false, true, Start + 20ms), std::nullopt);
  // Drawing, or a change of the buttons, makes the next quiet wait a short one again.
  EXPECT_TRUE(pacer.WaitUntil(false, true, true, Start + 30ms).has_value());
  EXPECT_TRUE(pacer.WaitUntil(false, false, true, Start + 40ms).has_value());
  EXPECT_EQ(pacer.WaitUntil(false, false, true, Start + 60ms), std::nullopt);
  pacer.ButtonsChanged();
  EXPECT_TRUE(pacer.WaitUntil(false, false, true, Start + 70ms).has_value());
}

// A terminal that answers each request for its attributes Latency after it (none:
// never), driven by an animation that changes the screen every 2 ms for Steps steps
// and then waits for the user, as Delay and the key test that follows it do. The
// terminal answered the request after the first screen as it answers the others,
// unless FirstAnswered is false.
struct Animation {
  std::vector<std::pair<FramePacer::Clock::duration, int>> Frames;  // when, from the start, and the step shown
  int Requests = 0;
};

Animation Animate(std::optional<FramePacer::Clock::duration> latency, int steps, bool firstAnswered = true) {
  FramePacer pacer;
  Animation seen;
  const Time never = Time::max();
  Time answerAt = never;
  Time now = Start;
  pacer.Sent(now, false);
  pacer.Asked(now);
  if (latency && firstAnswered) answerAt = now + *latency;
  now += 1s;  // the user looks, then starts the animation
  const Time begin = now;
  int shown = -1;
  auto send = [&](int step, bool moving) {
    seen.Frames.push_back({now - begin, step});
    shown = step;
    if (pacer.Sent(now, moving)) {
      ++seen.Requests;
      if (latency) answerAt = now + *latency;
    }
  };
  for (int step = 0; step < steps; ++step) {
    // A 2 ms pause: the frame goes out when the pacer lets it, the answer is read.
    for (const Time end = now + 2ms; now < end; now += 1ms) {
      if (answerAt <= now) {
        pacer.Answered(answerAt);  // read as it comes
        answerAt = never;
      }
      if (shown != step && pacer.Due(now)) send(step, true);
    }
  }
  // The program waits for the user: the last state is a frame the user waits for.
  if (pacer.SendNow(shown != steps - 1, false, now)) send(steps - 1, false);
  return seen;
}

TEST(FramePacer, AnimationFramesGoAsTheTerminalShowsThemAndTheEndIsNeverSkipped) {
  using Frames = std::vector<std::pair<FramePacer::Clock::duration, int>>;
  // 18 steps of 2 ms, as a box opens: the frame clock alone lets three frames out.
  const Animation never = Animate(std::nullopt, 18);
  EXPECT_EQ(never.Frames, (Frames{{0ms, 0}, {16ms, 8}, {32ms, 16}, {36ms, 17}}));
  EXPECT_EQ(never.Requests, 0) << "a terminal that never answered is not asked again";
  EXPECT_EQ(Animate(300ms, 18, false).Frames, never.Frames) << "no answer yet: the clock alone";
  // An answer within a millisecond changes nothing but the first frame's moment.
  EXPECT_EQ(Animate(500us, 18).Frames, (Frames{{1ms, 0}, {17ms, 8}, {33ms, 16}, {36ms, 17}}));
  // A terminal 300 ms behind would show the first frame after the box has opened:
  // only the end goes out.
  const Animation slow = Animate(300ms, 18);
  EXPECT_EQ(slow.Frames, (Frames{{36ms, 17}}));
  // A long animation (a held arrow) on a terminal 100 ms behind: a frame each time
  // it has shown the one before, the latest state each time, and the end.
  const Animation held = Animate(100ms, 300);
  EXPECT_EQ(held.Frames, (Frames{{100ms, 50}, {200ms, 100}, {300ms, 150}, {400ms, 200}, {500ms, 250}, {600ms, 299}}));
  EXPECT_EQ(held.Requests, 5) << "a request after each frame in motion";
}

TEST(FramePacer, TheAnswerLetsTheLatestStateOut) {
  FramePacer pacer;
  pacer.Sent(Start, false);
  pacer.Asked(Start);
  pacer.Answered(Start);
  EXPECT_TRUE(pacer.Due(Start + 1s)) << "answered at once: the animation's first frame goes at once";
  EXPECT_TRUE(pacer.Sent(Start + 1s, true)) << "a request follows a frame in motion";
  const Time later = Start + 1s + 100ms;
  EXPECT_FALSE(pacer.Due(later));
  EXPECT_EQ(pacer.NextFrame(later), std::nullopt) << "the answer wakes the wait, not the clock";
  EXPECT_EQ(pacer.WaitUntil(true, false, false, later), std::nullopt);
  EXPECT_TRUE(pacer.SendNow(true, false, later)) << "a frame the user waits for never waits for an answer";
  pacer.Answered(later);
  EXPECT_TRUE(pacer.Due(later)) << "the answer lets the latest state out";
  EXPECT_TRUE(pacer.Sent(later, true));
  EXPECT_FALSE(pacer.Sent(later + 50ms, false)) << "a frame the user waits for carries no request";
}

TEST(FramePacer, SeesWhetherTheGridChangedSinceTheLastQuery) {
  FramePacer pacer;
  CellBuffer cells;
  EXPECT_FALSE(pacer.DrawnSinceLastQuery(cells)) << "the grid starts as blank as the pacer's view of it";
  cells.At(5, 5) = ScreenCell{'X', 0x1F};
  EXPECT_TRUE(pacer.DrawnSinceLastQuery(cells));
  EXPECT_FALSE(pacer.DrawnSinceLastQuery(cells));
  cells.At(5, 5) = ScreenCell{'X', 0x1E};
  EXPECT_TRUE(pacer.DrawnSinceLastQuery(cells)) << "an attribute alone is a change";
}

}  // namespace
