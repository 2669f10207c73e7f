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

// A terminal that answers each request for its attributes Latency after the frame
// before it went out (none: never), driven by an animation that changes the screen
// every 2 ms for Steps steps and then waits for the user, as Delay and the key test
// that follows it do.
struct Animation {
  int FramesSent = 0;
  int LastStepSent = -1;  // the latest state a frame showed
  int Requests = 0;
};

Animation Animate(std::optional<FramePacer::Clock::duration> latency, int steps, bool answeredBefore = true) {
  FramePacer pacer;
  Animation seen;
  const Time never = Time::max();
  Time answerAt = never;
  Time now = Start;
  // The first screen, and the request after it that tells whether the terminal answers.
  pacer.Asked();
  pacer.Sent(now, false);
  if (latency && answeredBefore) answerAt = now + *latency;
  auto send = [&](int step, bool moving) {
    ++seen.FramesSent;
    seen.LastStepSent = step;
    if (pacer.Sent(now, moving)) {
      ++seen.Requests;
      if (latency) answerAt = now + *latency;
    }
  };
  now += 1s;  // the user looks, then starts the animation
  int drawn = -1;
  for (int step = 0; step < steps; ++step) {
    drawn = step;
    // A 2 ms pause: the frame goes out when the pacer lets it, the answer is read.
    for (const Time end = now + 2ms; now < end; now += 1ms) {
      if (answerAt <= now) {
        pacer.Answered();
        answerAt = never;
      }
      if (seen.LastStepSent != drawn && pacer.Due(now)) send(drawn, true);
    }
  }
  // The program waits for the user: the last state is a frame the user waits for.
  if (pacer.SendNow(seen.LastStepSent != drawn, false, now)) send(drawn, false);
  return seen;
}

TEST(FramePacer, AFrameInMotionWaitsForTheAnswerToTheRequestAfterTheOneBefore) {
  // 18 steps of 2 ms: the frame clock alone lets three frames out.
  const Animation local = Animate(500us, 18);
  const Animation slow = Animate(300ms, 18);
  const Animation never = Animate(std::nullopt, 18);
  const Animation silentSoFar = Animate(300ms, 18, false);
  EXPECT_EQ(local.FramesSent, never.FramesSent) << "an answer within a millisecond changes nothing";
  EXPECT_EQ(never.FramesSent, 4) << "a terminal that never answered keeps the frame clock: 0, 16, 32 ms and the end";
  EXPECT_EQ(never.Requests, 0) << "and is not asked again";
  EXPECT_EQ(silentSoFar.FramesSent, never.FramesSent) << "the first answer not yet come: the clock alone";
  // Behind: the first frame, then nothing until its answer, which comes after the
  // animation ended; the latest state goes out, once.
  EXPECT_EQ(slow.FramesSent, 2);
  EXPECT_EQ(slow.Requests, 1);
  for (const Animation& a : {local, slow, never, silentSoFar}) EXPECT_EQ(a.LastStepSent, 17) << "the end is never skipped";
}

TEST(FramePacer, TheAnswerLetsTheLatestStateOut) {
  FramePacer pacer;
  pacer.Asked();
  pacer.Sent(Start, false);
  pacer.Answered();
  EXPECT_TRUE(pacer.Sent(Start + 1s, true)) << "a request follows a frame in motion";
  const Time later = Start + 1s + 100ms;
  EXPECT_FALSE(pacer.Due(later));
  EXPECT_EQ(pacer.NextFrame(later), std::nullopt) << "the answer wakes the wait, not the clock";
  EXPECT_EQ(pacer.WaitUntil(true, false, false, later), std::nullopt);
  EXPECT_TRUE(pacer.SendNow(true, false, later)) << "a frame the user waits for never waits for an answer";
  EXPECT_FALSE(pacer.Sent(later, false)) << "and carries no request";
  pacer.Answered();
  EXPECT_FALSE(pacer.Due(later)) << "the clock counts from the last frame";
  EXPECT_TRUE(pacer.SendNow(true, true, later + 16ms));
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
