// How the terminal answers the kit's polls: which input query that finds nothing
// new sends the pending frame, which sleeps and until when.
//
// The kit polls (the keyboard first, then the mouse driver) and the host sleeps
// for it: the second input query in a row that finds nothing new, with no other
// call between (a tone, a delay, a file service), sleeps in the terminal until
// input arrives, a pending Esc settles, or, while a frame waits to be shown or the
// program keeps drawing, the next frame. Only a key test, or a mouse query while a
// button is held and the screen is still, sleeps: a loop that waits for the release
// ends on its first no, and the key test that follows it (which drops the keys
// typed ahead) must not be given a key typed while it slept; and a loop that moves
// something at each pass (an entry carried beyond the list's edge, a pass that asks
// for the buttons and then for the pointer) goes on at the speed of its polls, the
// frame clock pacing only what is shown of it. The screen is still when neither of
// the last two queries found it changed.
//
// A key is typed ahead only when it arrived before the screen it answers was sent.
// So a key test that sends a frame answers no: a key typed in answer to that frame
// counts at the next test; and a lone Esc that the parser still holds when a key
// test finds a frame still to be sent arrived before that screen, and is taken as
// the Esc key at once, so that the keys typed ahead are dropped alike, whatever
// they start.
//
// The rules do no I/O and read no clock: the terminal tells them what the screen
// and the input are doing, and acts on their answer.
#pragma once

#include <chrono>
#include <optional>

#include "tui/platform/terminal/frame_pacer.h"

namespace tui::platform {

class WaitRules {
 public:
  using Clock = FramePacer::Clock;

  // What the screen and the input are doing when an input query finds nothing new.
  struct Scene {
    bool FramePending = false;  // drawn cells or mode changes wait to go out
    bool Drawing = false;       // the grid changed since the last query
    bool Still = false;         // nor did it before the last one
    bool Held = false;          // a mouse button is held
    bool LoneEscHeld = false;   // the parser holds a lone Esc, not yet the Esc key
    std::optional<Clock::time_point> EscDeadline;  // when what the parser holds settles
  };

  // What the query does, in this order. A key test answers no unless SettleEsc.
  struct Step {
    bool SettleEsc = false;  // take the held Esc as the Esc key now, and answer yes
    bool SendFrame = false;  // send the pending frame
    bool Moving = false;     // it is a frame of the screen in motion
    bool Sleep = false;      // then sleep until input comes, or until WakeBy
    std::optional<Clock::time_point> WakeBy;
  };

  explicit WaitRules(FramePacer& pacer) : pacer_(pacer) {}

  Step KeyTestFindsNothing(const Scene& scene, Clock::time_point now);
  Step MousePollFindsNothing(const Scene& scene, Clock::time_point now);

  // An input query found a key or a mouse report, or a key was read: news, so the
  // next query that finds nothing does not sleep.
  void InputFound() { idleStreak_ = false; }
  // Another platform call came between two input queries: the program is busy.
  void OtherCall() { idleStreak_ = false; }

 private:
  Step Plan(const Scene& scene, bool maySleep, Clock::time_point now);

  FramePacer& pacer_;
  bool idleStreak_ = false;  // the last input query found nothing new
};

}  // namespace tui::platform
