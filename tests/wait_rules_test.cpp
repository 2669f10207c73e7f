// The terminal's wait rules on a scripted clock: which input query sends the frame,
// which sleeps and until when, and which keys the kit's ReadKeyCode drops as typed
// ahead: only those that arrived before the screen they answer was sent.
#include "tui/platform/terminal/wait_rules.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <utility>

#include "support/kit_fixture.h"
#include "tui/globals.h"
#include "tui/keyboard.h"
#include "tui/platform/terminal/input_parser.h"
#include "tui/platform/terminal/input_queue.h"

namespace {

using namespace std::chrono_literals;
using tui::platform::FramePacer;
using tui::platform::InputParser;
using tui::platform::InputQueue;
using tui::platform::WaitRules;
using Time = WaitRules::Clock::time_point;

const Time Start = Time{} + 100s;

// The terminal's keyboard side as the rules drive it, over scripted input: bytes
// that reach the terminal at a moment, or once a frame has gone out (typed in
// answer to it). A sleep moves the clock to the first of its wake-up and the next
// arrival; one with neither is a program waiting for good.
class ScriptedTerminal : public tui::platform::Headless {
 public:
  Time Now = Start;
  int FramesSent = 0;
  int Sleeps = 0;

  void ArriveAt(Time when, std::string bytes) { timed_.push_back({when, std::move(bytes)}); }
  void ArriveAfterFrame(int frame, std::string bytes) { afterFrame_.push_back({frame, std::move(bytes)}); }
  // The program changes the screen (a command's effect).
  void Draw() { Screen().At(1, 1).Ch = static_cast<std::uint8_t>(Screen().At(1, 1).Ch + 1); }

  bool KeyWaiting() override {
    Service();
    if (queue_.KeyWaiting()) {
      rules_.InputFound();
      return true;
    }
    const WaitRules::Step step = rules_.KeyTestFindsNothing(Scene(), Now);
    if (step.SettleEsc) {
      if (auto esc = parser_.TakeLoneEsc()) queue_.Add(*esc);
      return true;
    }
    if (step.SendFrame) SendFrame();
    if (step.Sleep) SleepUntil(step.WakeBy);
    return false;
  }

  std::uint8_t ReadKey() override {
    Service();
    while (!queue_.KeyWaiting()) {
      SendFrame();
      SleepUntil(parser_.EscDeadline());
      Service();
    }
    rules_.InputFound();
    return queue_.TakeKey();
  }

 private:
  WaitRules::Scene Scene() {
    WaitRules::Scene scene;
    scene.FramePending = Screen().Cells() != shown_;
    scene.Drawing = pacer_.DrawnSinceLastQuery(Screen());
    scene.LoneEscHeld = parser_.HoldsLoneEsc();
    scene.EscDeadline = parser_.EscDeadline();
    return scene;
  }
  void SendFrame() {
    if (Screen().Cells() == shown_) return;
    shown_ = Screen().Cells();
    pacer_.Sent(Now, false);
    ++FramesSent;
    for (const auto& [frame, bytes] : afterFrame_)
      if (frame == FramesSent) ArriveAt(Now, bytes);
  }
  void SleepUntil(std::optional<Time> wake) {
    ++Sleeps;
    std::optional<Time> next = wake;
    for (const auto& [when, bytes] : timed_)
      if (!next || when < *next) next = std::max(when, Now);
    if (!next) throw tui::platform::InputExhausted();
    Now = *next;
  }
  void Service() {
    for (auto it = timed_.begin(); it != timed_.end();) {
      if (it->first <= Now) {
        parser_.Push(it->second, Now);
        it = timed_.erase(it);
      } else {
        ++it;
      }
    }
    while (auto event = parser_.Take(Now)) queue_.Add(*event);
  }

  FramePacer pacer_;
  WaitRules rules_{pacer_};
  InputParser parser_;
  InputQueue queue_;
  std::array<tui::platform::ScreenCell, tui::platform::ScreenCellCount> shown_{};
  std::deque<std::pair<Time, std::string>> timed_;
  std::vector<std::pair<int, std::string>> afterFrame_;
};

class WaitRulesTest : public testing_support::KitFixture<ScriptedTerminal> {
 protected:
  // The key ReadKeyCode returns after a command that drew: the keys typed while it
  // ran are there already, the others come as scripted.
  tui::KeyCode KeyAfterACommand(const std::string& typedWhileBusy) {
    host.Draw();
    if (!typedWhileBusy.empty()) host.ArriveAt(host.Now, typedWhileBusy);
    tui::KeyCode key;
    tui::ReadKeyCode(key);
    return key;
  }
};

TEST_F(WaitRulesTest, AKeyTypedAfterTheFrameCountsAndOneTypedBeforeItIsDropped) {
  struct Case {
    const char* Name;
    std::string TypedWhileBusy;  // before the frame that shows the command's effect
    std::string TypedOnTheFrame; // the moment that frame is out
    tui::KeyCode Key;
  } cases[] = {
      {"AKeyAfterTheFrame", "", "x", "x"},
      {"AKeyBeforeAndOneAfter", "q", "x", "x"},
      {"AnArrowBeforeAndOneAfter", "\x1b[B", "\r", "\r"},
      // A lone Esc typed while the program was busy is dropped as "q" is, not held
      // for its delay and then taken for the Esc key, or for Alt with what follows.
      {"ALoneEscBeforeAndAKeyAfter", "\x1b", "x", "x"},
      {"AnEscAfterTheFrame", "", "\x1b", "\x1b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const int frames = host.FramesSent;
    host.ArriveAfterFrame(frames + 1, c.TypedOnTheFrame);
    EXPECT_EQ(KeyAfterACommand(c.TypedWhileBusy), c.Key);
    EXPECT_EQ(host.FramesSent, frames + 1);
  }
}

TEST_F(WaitRulesTest, KeysTypedAheadAloneLeaveTheProgramWaiting) {
  for (const char* typed : {"q", "\x1b", "\x1b[A"}) {
    SCOPED_TRACE(testing::PrintToString(std::string(typed)));
    host.Draw();
    host.ArriveAt(host.Now, typed);
    tui::KeyCode key;
    EXPECT_THROW(tui::ReadKeyCode(key), tui::platform::InputExhausted) << "a key typed ahead was returned";
  }
}

TEST_F(WaitRulesTest, AKeyTestSleepsOnlyOnTheSecondQueryThatFindsNothing) {
  host.ArriveAt(Start + 5s, "k");
  EXPECT_FALSE(host.KeyWaiting());
  EXPECT_EQ(host.Sleeps, 0) << "the first query that finds nothing does not sleep";
  EXPECT_FALSE(host.KeyWaiting()) << "what comes during the sleep is for the next query";
  EXPECT_EQ(host.Sleeps, 1);
  EXPECT_EQ(host.Now, Start + 5s) << "slept until the key came";
  EXPECT_TRUE(host.KeyWaiting());
  EXPECT_EQ(host.ReadKey(), 'k');
}

// The rules alone, for the mouse: a loop that polls a held button and draws between
// its polls (an entry carried beyond the list's edge) goes on at the speed of its
// polls; held still, it sleeps once a quiet frame has passed.
TEST(WaitRules, APollWhileAButtonIsHeldSleepsOnlyWhenNothingIsDrawn) {
  FramePacer pacer;
  WaitRules rules(pacer);
  pacer.Sent(Start, false);
  WaitRules::Scene moving;
  moving.Held = true;
  moving.Drawing = true;
  moving.FramePending = true;
  Time now = Start;
  int frames = 0;
  for (int poll = 0; poll < 400; ++poll, now += 100us) {
    const WaitRules::Step step = rules.MousePollFindsNothing(moving, now);
    EXPECT_FALSE(step.Sleep) << "poll " << poll;
    if (step.SendFrame) {
      ++frames;
      pacer.Sent(now, true);
    }
  }
  EXPECT_EQ(frames, 2) << "40 ms of polls, each moving something: a frame at 16 and at 32 ms";
  WaitRules::Scene justDrawn;  // the poll after one that found the grid changed
  justDrawn.Held = true;
  EXPECT_FALSE(rules.MousePollFindsNothing(justDrawn, now).Sleep) << "a pass of two polls still moves";
  WaitRules::Scene still;
  still.Held = true;
  still.Still = true;
  const WaitRules::Step first = rules.MousePollFindsNothing(still, now);
  EXPECT_TRUE(first.Sleep);
  EXPECT_EQ(first.WakeBy, Start + 48ms) << "the first quiet wait ends at the next frame";
  const WaitRules::Step second = rules.MousePollFindsNothing(still, now + 20ms);
  EXPECT_TRUE(second.Sleep);
  EXPECT_EQ(second.WakeBy, std::nullopt) << "then it sleeps until the mouse reports";
  WaitRules::Scene released;
  EXPECT_FALSE(rules.MousePollFindsNothing(released, now).Sleep) << "a loop waiting for the release ends on its first no";
}

}  // namespace
