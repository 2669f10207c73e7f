// Plays one of the system's tone sequences on the real synthesizer, with real
// sleeps between the calls, for the end-to-end tests to record and measure.
//
//   speaker_probe [--cold] <sequence> [pause-ms]
//
// Sequences: rise, fall, click (the three cues), box (a box opening), none (the
// speaker opened and closed without a tone), click-twice (two clicks, pause-ms
// apart). The speaker is got ready first and the sequence waits for its device,
// as the program's key wait does; with --cold the first tone opens the device.
// Prints "device alsa" or "device silent" and "open <microseconds>" (how long
// opening the device took), then one line per call, "call <microseconds since the
// first call began> <microseconds when it returned> <hertz>" (0 for a silence).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "tui/platform/sound/speaker_alsa.h"
#include "tui/platform/sound/synthesizer.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Call {
  Clock::duration Began;
  Clock::duration Returned;
  unsigned Hertz;
};

class Player {
 public:
  explicit Player(tui::platform::SpeakerDevice& speaker) : speaker_(speaker) {}

  void Tone(unsigned hertz) {
    const auto began = Begin();
    speaker_.Tone(hertz);
    Note(began, hertz);
  }
  void Silence() {
    const auto began = Begin();
    speaker_.Silence();
    Note(began, 0);
  }
  static void Wait(unsigned milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
  }
  const std::vector<Call>& Calls() const { return calls_; }

 private:
  Clock::time_point Begin() {
    const auto now = Clock::now();
    if (calls_.empty()) first_ = now;
    return now;
  }
  void Note(Clock::time_point began, unsigned hertz) {
    calls_.push_back({began - first_, Clock::now() - first_, hertz});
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

long long Microseconds(Clock::duration d) {
  return static_cast<long long>(std::chrono::duration_cast<std::chrono::microseconds>(d).count());
}

}  // namespace

int main(int argc, char** argv) {
  int first = 1;
  const bool cold = argc > 1 && std::string_view(argv[1]) == "--cold";
  if (cold) ++first;
  const std::string_view sequence = argc > first ? argv[first] : "";
  const unsigned pause = argc > first + 1 ? static_cast<unsigned>(std::atoi(argv[first + 1])) : 100;

  // The program's own speaker, with the time its thread takes to open the device.
  std::promise<bool> opened;
  std::future<bool> outcome = opened.get_future();
  Clock::duration openTime{};
  tui::platform::Synthesizer speaker([&] {
    const auto begin = Clock::now();
    auto output = tui::platform::OpenAlsaOutput();
    openTime = Clock::now() - begin;
    opened.set_value(output != nullptr);
    return output;
  });
  if (!cold) {
    speaker.Prepare();
    outcome.wait();
  }

  Player player(speaker);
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
    speaker.Prepare();
    Player::Wait(pause);
  } else {
    std::fprintf(stderr, "speaker_probe: unknown sequence\n");
    return 2;
  }
  speaker.Shutdown();

  std::printf("device %s\n", outcome.get() ? "alsa" : "silent");
  std::printf("open %lld\n", Microseconds(openTime));
  for (const Call& call : player.Calls())
    std::printf("call %lld %lld %u\n", Microseconds(call.Began), Microseconds(call.Returned), call.Hertz);
  return 0;
}
