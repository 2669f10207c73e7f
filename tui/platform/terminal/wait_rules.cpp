#include "tui/platform/terminal/wait_rules.h"

#include <algorithm>

namespace tui::platform {

namespace {

std::optional<WaitRules::Clock::time_point> Earliest(std::optional<WaitRules::Clock::time_point> a,
                                                     std::optional<WaitRules::Clock::time_point> b) {
  if (!a) return b;
  if (!b) return a;
  return std::min(*a, *b);
}

}  // namespace

WaitRules::Step WaitRules::KeyTestFindsNothing(const Scene& scene, Clock::time_point now) {
  // A frame still to be sent shows a screen the Esc cannot answer.
  if (scene.LoneEscHeld && scene.FramePending) {
    Step settle;
    settle.SettleEsc = true;
    idleStreak_ = false;
    return settle;
  }
  return Plan(scene, true, now);
}

WaitRules::Step WaitRules::MousePollFindsNothing(const Scene& scene, Clock::time_point now) {
  return Plan(scene, scene.Held && scene.Still, now);
}

WaitRules::Step WaitRules::Plan(const Scene& scene, bool maySleep, Clock::time_point now) {
  // The screen is in motion while the program draws between queries or a mouse
  // button is held; otherwise the program is about to wait for the user.
  const bool moving = scene.Drawing || scene.Held;
  Step step;
  step.SendFrame = pacer_.SendNow(scene.FramePending, moving, now);
  step.Moving = step.SendFrame && moving;
  step.Sleep = idleStreak_ && maySleep;
  idleStreak_ = true;
  if (step.Sleep) {
    const bool stillPending = scene.FramePending && !step.SendFrame;
    step.WakeBy = Earliest(pacer_.WaitUntil(stillPending, scene.Drawing, scene.Held, now), scene.EscDeadline);
  }
  return step;
}

}  // namespace tui::platform
