#include "tui/platform/sound/tone_stream.h"

#include <algorithm>

namespace tui::platform {
namespace {

using namespace std::chrono_literals;

// After this long without a tone the stream ends and the output is left alone.
constexpr auto IdleAfter = 250ms;
// A wake-up later than this (a stalled device, a suspended machine) skips the
// past instead of rendering it all at once.
constexpr auto CatchUpLimit = 1s;
// The longest the way out waits for the output to play what it holds.
constexpr auto PlayoutLimit = 300ms;

std::uint64_t FramesIn(SpeakerClock::duration span, unsigned rate) {
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(span).count();
  if (ns <= 0) return 0;
  const auto whole = static_cast<std::uint64_t>(ns / 1'000'000'000);
  const auto part = static_cast<std::uint64_t>(ns % 1'000'000'000);
  return whole * rate + part * rate / 1'000'000'000;
}

}  // namespace

ToneStream::ToneStream(PcmOutput& output)
    : output_(output),
      rate_(std::max(output.Rate(), 2u)),
      latencyFrames_(FramesIn(SpeakerLatency, rate_)),
      leadFrames_(FramesIn(SpeakerLead, rate_)),
      idleFrames_(FramesIn(IdleAfter, rate_)),
      catchUpFrames_(FramesIn(CatchUpLimit, rate_)),
      wave_(rate_) {}

std::uint64_t ToneStream::FrameAt(TimePoint t) const { return FramesIn(t - origin_, rate_); }

void ToneStream::Change(TimePoint at, unsigned hertz) {
  if (broken_) return;
  if (idle_) {
    if (hertz == 0) return;
    origin_ = at;
    wave_.Restart();
    lastHertz_ = 0;
    lastAudibleEnd_ = 0;
    if (!output_.Begin()) {
      broken_ = true;
      return;
    }
    idle_ = false;
    unplayed_ = true;
  }
  wave_.Schedule({FrameAt(at) + latencyFrames_, hertz});
  lastHertz_ = hertz;
}

// The stream plays from its first frame written, at Now. The frames before Now
// are past and silent (the first tone sounds SpeakerLatency after its call), so
// they are skipped: the first tone is then heard SpeakerLatency after its call,
// not that plus however long the stream took to start.
void ToneStream::StartPlaying(TimePoint now) {
  if (!unplayed_) return;
  unplayed_ = false;
  wave_.Skip(std::min(FrameAt(now), latencyFrames_));
}

void ToneStream::Advance(TimePoint now) {
  if (idle_ || broken_) return;
  StartPlaying(now);
  const std::uint64_t target = FrameAt(now) + leadFrames_;
  if (target > wave_.Position() + catchUpFrames_)
    wave_.Skip(target - catchUpFrames_ - wave_.Position());
  RenderAndWrite(target);
  if (broken_) return;
  const bool quiet = !wave_.Sounding() && !wave_.ChangesPending() &&
                     wave_.Position() >= wave_.LastChangeFrame() + idleFrames_;
  if (quiet) {
    // Everything audible has long been played; what the output holds is silence.
    output_.End();
    idle_ = true;
  }
}

void ToneStream::Finish(TimePoint now) {
  if (idle_ || broken_) return;
  StartPlaying(now);
  // A tone still on sounds until the moment of the way out; after a silence the
  // stream ends at that silence.
  const std::uint64_t end = lastHertz_ != 0 ? FrameAt(now) + latencyFrames_
                                             : std::max(wave_.Position(), wave_.LastChangeFrame());
  RenderAndWrite(end);
  if (!broken_ && wave_.Position() < lastAudibleEnd_ + output_.BufferFrames()) output_.PlayOut(PlayoutLimit);
  idle_ = true;
}

void ToneStream::RenderAndWrite(std::uint64_t end) {
  if (end <= wave_.Position()) return;
  block_.resize(end - wave_.Position());
  wave_.Render(block_);
  if (std::any_of(block_.begin(), block_.end(), [](std::int16_t s) { return s != 0; }))
    lastAudibleEnd_ = end;
  if (!output_.Write(block_, leadFrames_)) broken_ = true;
}

}  // namespace tui::platform
