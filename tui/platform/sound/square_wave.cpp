#include "tui/platform/sound/square_wave.h"

#include <algorithm>

namespace tui::platform {

SquareWave::SquareWave(unsigned sampleRate) : rate_(std::max(sampleRate, 2u)) {}

void SquareWave::Schedule(ToneChange change) {
  change.Frame = std::max({change.Frame, position_, lastChangeFrame_});
  lastChangeFrame_ = change.Frame;
  changes_.push_back(change);
}

void SquareWave::Apply(unsigned hertz) {
  // At or above half the sample rate a square wave cannot be drawn, only
  // aliased into a false lower pitch; such a tone is far beyond hearing anyway.
  if (hertz >= rate_ / 2) hertz = 0;
  // A tone that starts from silence starts a fresh cycle; a change of pitch
  // keeps the phase it has.
  if (hertz_ == 0) phase_ = 0;
  hertz_ = hertz;
}

void SquareWave::Render(std::span<std::int16_t> out) {
  for (std::int16_t& sample : out) {
    while (!changes_.empty() && changes_.front().Frame <= position_) {
      Apply(changes_.front().Hertz);
      changes_.pop_front();
    }
    if (hertz_ == 0) {
      sample = 0;
    } else {
      sample = phase_ < rate_ / 2 ? Amplitude : static_cast<std::int16_t>(-Amplitude);
      phase_ += hertz_;
      if (phase_ >= rate_) phase_ -= rate_;
    }
    ++position_;
  }
}

void SquareWave::Skip(std::uint64_t frames) {
  const std::uint64_t end = position_ + frames;
  while (position_ < end) {
    while (!changes_.empty() && changes_.front().Frame <= position_) {
      Apply(changes_.front().Hertz);
      changes_.pop_front();
    }
    const std::uint64_t stop =
        changes_.empty() ? end : std::min(end, changes_.front().Frame);
    const std::uint64_t span = stop - position_;
    phase_ = static_cast<unsigned>((phase_ + (span % rate_) * hertz_) % rate_);
    position_ = stop;
  }
}

void SquareWave::Restart() {
  position_ = 0;
  hertz_ = 0;
  phase_ = 0;
  changes_.clear();
  lastChangeFrame_ = 0;
}

}  // namespace tui::platform
