// The PC speaker's sound as samples: a square wave whose frequency changes at
// given frames of the stream. Pure arithmetic, no device and no clock, so the
// synthesizer thread and the tests share exactly the same rendering.
#pragma once

#include <cstdint>
#include <deque>
#include <span>

namespace tui::platform {

// From Frame on, the speaker sounds Hertz; 0 is silence.
struct ToneChange {
  std::uint64_t Frame = 0;
  unsigned Hertz = 0;
};

class SquareWave {
 public:
  // A quarter of full scale: clearly audible, never harsh at the card's volume.
  static constexpr std::int16_t Amplitude = 8192;

  explicit SquareWave(unsigned sampleRate);

  // Changes come in stream order. One for a frame already rendered (or earlier
  // than a change still waiting) takes effect at the first frame it can.
  void Schedule(ToneChange change);

  // Writes the next out.size() frames, applying the changes that fall in them.
  void Render(std::span<std::int16_t> out);

  // Moves on by frames as Render would, without writing them.
  void Skip(std::uint64_t frames);

  // Back to frame 0, silent, nothing scheduled: for a stream that restarts.
  void Restart();

  unsigned SampleRate() const { return rate_; }
  std::uint64_t Position() const { return position_; }
  bool Sounding() const { return hertz_ != 0; }
  bool ChangesPending() const { return !changes_.empty(); }
  // The frame of the latest change scheduled (applied or not); 0 before any.
  std::uint64_t LastChangeFrame() const { return lastChangeFrame_; }

 private:
  void Apply(unsigned hertz);

  unsigned rate_;
  std::uint64_t position_ = 0;
  unsigned hertz_ = 0;
  // Phase in 1/rate_ parts of a cycle, kept across frequency changes so a new
  // pitch continues the wave without a jump; each frame adds hertz_ to it.
  unsigned phase_ = 0;
  std::deque<ToneChange> changes_;
  std::uint64_t lastChangeFrame_ = 0;
};

}  // namespace tui::platform
