// Plays one of the system's tone sequences on the real speaker, with real sleeps
// between the calls, for the end-to-end tests to record and measure.
//
//   speaker_probe <sequence> [pause-ms]
//
// Sequences: rise, fall, click (the three cues), box (a box opening), none (the
// speaker opened and closed without a tone), click-twice (two clicks, pause-ms
// apart). Prints "device alsa" or "device silent", then one line per call,
// "call <microseconds since the first call> <hertz>" (0 for a silence).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "tui/platform/speaker_device.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Call {
  Clock::duration At;
  unsigned Hertz;
};

class Player {
 public:
  explicit Player(tui::platform::SpeakerDevice& speaker) : speaker_(speaker) {}

  void Tone(unsigned hertz) {
    Note(hertz);
    speaker_.Tone(hertz);
  }
  void Silence() {
    Note(0);
    speaker_.Silence();
  }
  static void Wait(unsigned milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
  }
  const std::vector<Call>& Calls() const { return calls_; }

 private:
  void Note(unsigned hertz) {
    const auto now = Clock::now();
    if (calls_.empty()) first_ = now;
    calls_.push_back({now - first_, hertz});
  }

  tui::platform::SpeakerDevice& speaker_;
  Clock::time_point first_;
  std::vector<Call> calls_;
};

void CueRise(Player& p) {
  for (unsigned i = 1; i <= 100; ++i) {
    p.Tone(i * 100);
    Player::Wait(1);
  }
  p.Silence();
}

void CueFall(Player& p) {
  for (unsigned i = 50; i >= 1; --i) {
    p.Tone(i * 200);
    Player::Wait(1);
  }
  p.Silence();
}

void CueClick(Player& p) {
  p.Tone(100);
  Player::Wait(5);
  p.Silence();
}

// The help box's opening: 18 growing frames, each raising the tone by 200 Hz.
void BoxTone(Player& p) {
  for (unsigned k = 0; k < 18; ++k) {
    p.Tone(300 + 200 * k);
    Player::Wait(2);
  }
  p.Silence();
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view sequence = argc > 1 ? argv[1] : "";
  const unsigned pause = argc > 2 ? static_cast<unsigned>(std::atoi(argv[2])) : 100;

  auto speaker = tui::platform::OpenSpeaker();
  const bool silent = dynamic_cast<tui::platform::SilentSpeaker*>(speaker.get()) != nullptr;
  std::printf("device %s\n", silent ? "silent" : "alsa");

  Player player(*speaker);
  if (sequence == "rise") {
    CueRise(player);
  } else if (sequence == "fall") {
    CueFall(player);
  } else if (sequence == "click") {
    CueClick(player);
  } else if (sequence == "box") {
    BoxTone(player);
  } else if (sequence == "click-twice") {
    CueClick(player);
    Player::Wait(pause);
    CueClick(player);
  } else if (sequence == "none") {
    Player::Wait(pause);
  } else {
    std::fprintf(stderr, "speaker_probe: unknown sequence\n");
    return 2;
  }
  speaker->Shutdown();

  for (const Call& call : player.Calls()) {
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(call.At).count();
    std::printf("call %lld %u\n", static_cast<long long>(us), call.Hertz);
  }
  return 0;
}
