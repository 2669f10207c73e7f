// The synthesizer's timeline: the speaker's tones and silences, each stamped with
// the moment it was asked for, become a square wave in a PCM stream. A change
// stamped T sounds from the stream's frame for T + SpeakerLatency, so a run of
// 1 ms tones keeps its pitches and lengths exactly, however late the stream is
// written, and the first tone of a stream is heard SpeakerLatency after its call
// however late the stream starts (up to that latency).
//
// No clock and no device of its own: the caller gives the moments (the speaker's
// thread reads the monotonic clock, tests a virtual one) and a PcmOutput takes
// the frames.
#pragma once

#include <chrono>
#include <cstdint>
#include <span>
#include <vector>

#include "tui/platform/sound/square_wave.h"

namespace tui::platform {

using SpeakerClock = std::chrono::steady_clock;

// Delay from a call to its sound. Long enough for the speaker's thread to be woken
// late without a tone arriving after its frames are gone.
inline constexpr std::chrono::milliseconds SpeakerLatency{25};
// How far ahead of the clock the stream is written: the device's cushion against a
// late wake-up. Less than SpeakerLatency, so no stamped change is ever rendered
// after its frame.
inline constexpr std::chrono::milliseconds SpeakerLead{15};
static_assert(SpeakerLead < SpeakerLatency);

// Where the frames go: a sound device, or a recording in tests.
class PcmOutput {
 public:
  virtual ~PcmOutput() = default;
  virtual unsigned Rate() const = 0;
  // How many frames it holds at most.
  virtual std::uint64_t BufferFrames() const = 0;
  // Ready for a fresh stream, which plays from the first frame written on. False
  // when it cannot play.
  virtual bool Begin() = 0;
  // Hands frames over; what it has no room for is dropped, and after an underrun
  // only the last KeepAfterUnderrun of them go out. False when it broke.
  virtual bool Write(std::span<const std::int16_t> frames, std::size_t keepAfterUnderrun) = 0;
  // Drops what it holds: the stream has ended, and what is left of it is silence.
  virtual void End() = 0;
  // Waits until what it holds has been played, for at most Limit.
  virtual void PlayOut(std::chrono::milliseconds limit) = 0;
};

class ToneStream {
 public:
  using TimePoint = SpeakerClock::time_point;

  explicit ToneStream(PcmOutput& output);

  // The speaker sounds Hertz (0 is silence) from the moment At on. Changes come in
  // the order of their moments. A tone starts a stream when none runs; a silence
  // then changes nothing.
  void Change(TimePoint at, unsigned hertz);
  // Writes the stream up to Now plus the lead; ends the stream after a while
  // without a tone.
  void Advance(TimePoint now);
  // The way out at Now: what was sounded up to then is written at once, so a cue
  // that ended just before is heard to its end, and the output plays it out.
  void Finish(TimePoint now);

  // No stream runs: the next tone starts one.
  bool Idle() const { return idle_; }
  // The output failed: nothing more is written.
  bool Broken() const { return broken_; }

 private:
  std::uint64_t FrameAt(TimePoint t) const;
  void StartPlaying(TimePoint now);
  void RenderAndWrite(std::uint64_t end);

  PcmOutput& output_;
  const unsigned rate_;
  const std::uint64_t latencyFrames_;
  const std::uint64_t leadFrames_;
  const std::uint64_t idleFrames_;
  const std::uint64_t catchUpFrames_;

  SquareWave wave_;
  TimePoint origin_{};                // the moment of the stream's frame 0
  bool idle_ = true;
  bool broken_ = false;
  bool unplayed_ = false;             // started, and nothing written yet
  unsigned lastHertz_ = 0;            // the last change handed to the wave
  std::uint64_t lastAudibleEnd_ = 0;  // the frame after the last one that sounded
  std::vector<std::int16_t> block_;
};

}  // namespace tui::platform
