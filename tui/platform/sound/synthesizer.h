// The PC speaker as a square-wave synthesizer with a thread of its own. The
// thread opens the output when the speaker is first wanted (Prepare, or the first
// tone), so neither the program's start nor a run without sound waits for a
// sound device; then it paces the stream by the clock (an output that never
// blocks still gets its frames in real time) and sleeps while nothing sounds.
//
// Every Tone and Silence is stamped with the monotonic clock when it is called;
// the stream puts it SpeakerLatency later.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "tui/platform/sound/speaker_device.h"
#include "tui/platform/sound/tone_stream.h"

namespace tui::platform {

class Synthesizer final : public SpeakerDevice {
 public:
  // Opens the output on the synthesizer's thread; null leaves the speaker silent.
  using OutputOpener = std::function<std::unique_ptr<PcmOutput>()>;

  explicit Synthesizer(OutputOpener openOutput);
  ~Synthesizer() override { Shutdown(); }
  Synthesizer(const Synthesizer&) = delete;
  Synthesizer& operator=(const Synthesizer&) = delete;

  void Prepare() override { StartThread(); }
  void Tone(unsigned hertz) override;
  void Silence() override;
  bool Sounding() const override { return sounding_; }
  void Shutdown() override;

 private:
  struct StampedChange {
    SpeakerClock::time_point At;
    unsigned Hertz;
  };

  void StartThread();
  void Stamp(unsigned hertz);
  void Run();
  void Play(ToneStream& stream);

  OutputOpener openOutput_;

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<StampedChange> calls_;  // guarded by mutex_
  bool stopping_ = false;            // guarded by mutex_
  bool silent_ = false;              // guarded by mutex_: no output, or it broke
  bool waiting_ = false;             // guarded by mutex_: the thread waits for a call

  bool sounding_ = false;  // the caller's: the last call was a tone
  bool shutDown_ = false;
  std::thread thread_;
};

}  // namespace tui::platform
