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
  pacer.Sent(Start);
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
  pacer.Sent(Start);
  const Time now = Start + 5ms;
  EXPECT_EQ(pacer.WaitUntil(false, false, false, now), std::nullopt) << "nothing moves: sleep until input";
  EXPECT_EQ(pacer.WaitUntil(true, false, false, now), Start + 16ms) << "a frame held by the clock";
  EXPECT_EQ(pacer.WaitUntil(false, true, false, now), Start + 16ms) << "a loop that keeps drawing";
  EXPECT_EQ(pacer.WaitUntil(false, true, false, Start + 30ms), Start + 46ms)
      << "past the frame's moment: a whole interval from now";
}

TEST(FramePacer, AButtonHeldStillSleepsUntilTheMouseReportsAfterOneQuietFrame) {
  FramePacer pacer;
  pacer.Sent(Start);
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
