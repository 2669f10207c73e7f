// A PCM output that keeps what it is given, for testing the synthesizer without a
// sound device: each stream's frames, when its first frame went out on the clock
// the test keeps, and how far ahead of that clock it was ever written.
#pragma once

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <vector>

#include "tui/platform/sound/tone_stream.h"

namespace testing_support {

class RecordingOutput : public tui::platform::PcmOutput {
 public:
  static constexpr unsigned SampleRate = 48000;

  struct Stream {
    tui::platform::SpeakerClock::time_point FirstWrite{};
    std::vector<std::int16_t> Frames;
    bool Ended = false;
  };

  // The moment the test's clock shows; a write notes it.
  tui::platform::SpeakerClock::time_point Now{};
  bool RefuseBegin = false;
  bool FailWrites = false;

  unsigned Rate() const override { return SampleRate; }
  std::uint64_t BufferFrames() const override { return SampleRate / 10; }
  bool Begin() override {
    std::lock_guard lock(mutex_);
    if (RefuseBegin) return false;
    streams_.emplace_back();
    return true;
  }
  bool Write(std::span<const std::int16_t> frames, std::size_t) override {
    std::lock_guard lock(mutex_);
    if (FailWrites || streams_.empty()) return false;
    Stream& stream = streams_.back();
    if (stream.Frames.empty()) stream.FirstWrite = Now;
    stream.Frames.insert(stream.Frames.end(), frames.begin(), frames.end());
    // Frames written beyond what the clock has reached since the first went out.
    const auto played = std::chrono::duration_cast<std::chrono::microseconds>(Now - stream.FirstWrite).count() *
                        static_cast<long long>(SampleRate) / 1'000'000;
    maxAhead_ = std::max(maxAhead_, static_cast<long long>(stream.Frames.size()) - played);
    return true;
  }
  void End() override {
    std::lock_guard lock(mutex_);
    if (!streams_.empty()) streams_.back().Ended = true;
  }
  void PlayOut(std::chrono::milliseconds) override {
    std::lock_guard lock(mutex_);
    ++playOuts_;
  }

  std::vector<Stream> Streams() const {
    std::lock_guard lock(mutex_);
    return streams_;
  }
  long long MaxFramesAhead() const {
    std::lock_guard lock(mutex_);
    return maxAhead_;
  }
  int PlayOuts() const {
    std::lock_guard lock(mutex_);
    return playOuts_;
  }

 private:
  mutable std::mutex mutex_;  // the synthesizer writes on a thread of its own
  std::vector<Stream> streams_;
  long long maxAhead_ = 0;
  int playOuts_ = 0;
};

}  // namespace testing_support
