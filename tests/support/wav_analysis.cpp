/*
 * Loads the first channel of a WAV file and measures its tones by the signs of the samples.
 * ReadWav walks the chunks up to the sample data; the other functions work on sample indices, and
 * the pitch and cycle counts all rest on SignChanges. Turning indices into seconds divides by
 * SampleRate, which ReadWav makes sure is not zero in what it returns.
 */
#include "support/wav_analysis.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

namespace testing_support {
namespace {

std::uint32_t Le32(const unsigned char* p) {
  // The top byte is widened before its shift, as a value of 0x80 or more would otherwise reach the
  // sign bit of an int.
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::uint16_t Le16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

int Sign(std::int16_t s) { return (s > 0) - (s < 0); }

}  // namespace

std::size_t WavSound::SampleAt(double seconds) const {
  if (seconds <= 0) return 0;
  return std::min(Samples.size(), static_cast<std::size_t>(seconds * SampleRate + 0.5));
}

std::optional<WavSound> ReadWav(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), {});
  if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 ||
      std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
    return std::nullopt;

  WavSound wav;
  unsigned bits = 0;
  std::size_t at = 12;
  while (at + 8 <= bytes.size()) {
    const unsigned char* chunk = bytes.data() + at;
    std::size_t size = Le32(chunk + 4);
    const std::size_t body = at + 8;
    const std::size_t left = bytes.size() - body;
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      // Offsets count from the chunk's 8-byte header, so the format tag is at 8, and 1 means plain
      // PCM.
      if (size < 16 || left < 16 || Le16(chunk + 8) != 1) return std::nullopt;
      wav.Channels = Le16(chunk + 10);
      wav.SampleRate = Le32(chunk + 12);
      bits = Le16(chunk + 22);
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      // bits is still 0 if no format chunk came first, so such a file is refused here.
      if (bits != 16 || wav.Channels == 0 || wav.SampleRate == 0) return std::nullopt;
      if (size == 0 || size > left) size = left;
      const std::size_t frameBytes = 2u * wav.Channels;
      // A torn last frame is dropped: 7 bytes of 4-byte stereo frames give one sample.
      for (std::size_t f = 0; f + frameBytes <= size; f += frameBytes)
        wav.Samples.push_back(static_cast<std::int16_t>(Le16(bytes.data() + body + f)));
      return wav;
    }
    // RIFF pads odd chunks to an even length, so a 5-byte body is stepped over as 6.
    at = body + size + (size & 1);
  }
  return std::nullopt;
}

std::vector<SoundSpan> FindSoundSpans(const WavSound& wav, double minGapSeconds) {
  const auto minGap = static_cast<std::size_t>(minGapSeconds * wav.SampleRate);
  std::vector<SoundSpan> spans;
  const auto& s = wav.Samples;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == 0) continue;
    // End is one past the last sound, so the difference is the number of zeros between: sound at
    // 10 and 13 gives 13 - 11 = 2.
    if (!spans.empty() && i - spans.back().End < minGap) {
      spans.back().End = i + 1;
    } else {
      spans.push_back({i, i + 1});
    }
  }
  return spans;
}

std::vector<std::size_t> SignChanges(const WavSound& wav, std::size_t begin, std::size_t end) {
  std::vector<std::size_t> changes;
  end = std::min(end, wav.Samples.size());
  int last = 0;
  for (std::size_t i = begin; i < end; ++i) {
    const int sign = Sign(wav.Samples[i]);
    // Zeros leave the last sign standing, so +, 0, 0, - counts as one change, at the minus sample.
    if (sign == 0) continue;
    if (last != 0 && sign != last) changes.push_back(i);
    last = sign;
  }
  return changes;
}

double FrequencyIn(const WavSound& wav, std::size_t begin, std::size_t end) {
  const auto changes = SignChanges(wav, begin, end);
  if (changes.size() < 2) return 0;
  // The changes bound one half-cycle fewer than their number. At 48000 Hz, changes at 24, 48 and
  // 72 give 2 half-cycles in 48 samples, which is 1000 Hz.
  const double halfCycles = static_cast<double>(changes.size() - 1);
  return halfCycles / 2 / wav.Seconds(changes.back() - changes.front());
}

double FirstHalfCycleFrequency(const WavSound& wav, const SoundSpan& span) {
  const auto changes = SignChanges(wav, span.Begin, span.End);
  if (changes.empty()) return 0;
  // A change needs an earlier non-zero sample, so the first one lies beyond span.Begin and the
  // time is not zero.
  return 1 / (2 * wav.Seconds(changes.front() - span.Begin));
}

double CyclesIn(const WavSound& wav, std::size_t begin, std::size_t end) {
  return static_cast<double>(SignChanges(wav, begin, end).size()) / 2;
}

int Peak(const WavSound& wav) {
  int peak = 0;
  for (std::int16_t s : wav.Samples) peak = std::max(peak, std::abs(static_cast<int>(s)));
  return peak;
}

}  // namespace testing_support
