// Reading a recorded WAV file and measuring the tones in it: where sound is,
// how long it lasts, and its pitch by counting the wave's sign changes. Made for
// square waves (every sample +A, -A or 0), as the speaker's synthesizer draws them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace testing_support {

struct WavSound {
  unsigned SampleRate = 0;
  unsigned Channels = 0;
  std::vector<std::int16_t> Samples;  // the first channel

  double Seconds(std::size_t samples) const { return static_cast<double>(samples) / SampleRate; }
  std::size_t SampleAt(double seconds) const;
};

// A 16-bit PCM WAV file. A header whose data size was never filled in (a writer
// that did not close the file) counts as "to the end of the file". Nothing when
// the file is missing or not such a WAV.
std::optional<WavSound> ReadWav(const std::string& path);

// A stretch of sound, samples [Begin, End).
struct SoundSpan {
  std::size_t Begin = 0;
  std::size_t End = 0;
  std::size_t Length() const { return End - Begin; }
};

// The stretches of non-zero samples; silences shorter than minGapSeconds do not
// split a stretch.
std::vector<SoundSpan> FindSoundSpans(const WavSound& wav, double minGapSeconds = 0.002);

// Sample indices in [begin, end) where the wave changes sign (the first sample of
// each new half-cycle).
std::vector<std::size_t> SignChanges(const WavSound& wav, std::size_t begin, std::size_t end);

// The average pitch in [begin, end): the sign changes in it over the time between
// the first and the last of them. 0 when there are fewer than two.
double FrequencyIn(const WavSound& wav, std::size_t begin, std::size_t end);

// The pitch of the first half-cycle of a span, from its length: for tones too
// short or too low for two sign changes. 0 when the span holds no sign change.
double FirstHalfCycleFrequency(const WavSound& wav, const SoundSpan& span);

// Whole cycles of the wave in [begin, end): half the number of sign changes.
double CyclesIn(const WavSound& wav, std::size_t begin, std::size_t end);

// The largest absolute sample value.
int Peak(const WavSound& wav);

}  // namespace testing_support
