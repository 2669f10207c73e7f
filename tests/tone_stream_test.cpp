// The synthesizer's timeline on a virtual clock: the moments of the calls and of
// the thread's wake-ups are given, so pitch and timing are checked exactly,
// whatever a loaded machine would do to real sleeps.
#include "tui/platform/sound/tone_stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "support/recording_output.h"

namespace {

using testing_support::RecordingOutput;
using tui::platform::SpeakerClock;
using tui::platform::SquareWave;
using tui::platform::ToneStream;

constexpr unsigned Rate = RecordingOutput::SampleRate;
const SpeakerClock::time_point T0 = SpeakerClock::time_point{} + std::chrono::hours(1);

SpeakerClock::time_point At(double ms) {
  return T0 + std::chrono::duration_cast<SpeakerClock::duration>(std::chrono::duration<double, std::milli>(ms));
}
std::size_t Frames(double ms) { return static_cast<std::size_t>(ms * Rate / 1000 + 0.5); }
double MsAfterT0(SpeakerClock::time_point t) { return std::chrono::duration<double, std::milli>(t - T0).count(); }

struct Call {
  double Ms;  // after T0
  unsigned Hertz;
};

std::vector<double> Every(double first, double step, double until) {
  std::vector<double> moments;
  for (double t = first; t <= until; t += step) moments.push_back(t);
  return moments;
}

// CueRise from Start: 100 to 10,000 Hz, 1 ms each, then silence.
std::vector<Call> Rise(double start) {
  std::vector<Call> calls;
  for (unsigned i = 1; i <= 100; ++i) calls.push_back({start + i - 1, i * 100});
  calls.push_back({start + 100, 0});
  return calls;
}

// Drives the stream as the speaker's thread does: at each wake-up the calls made
// by then are handed over and the stream is written up to that moment; at
// ShutdownMs the rest is handed over and the stream finished.
void PlayOn(ToneStream& stream, RecordingOutput& out, const std::vector<Call>& calls,
            const std::vector<double>& wakeUps, double shutdownMs) {
  std::size_t next = 0;
  auto collect = [&](double now) {
    out.Now = At(now);
    for (; next < calls.size() && calls[next].Ms <= now; ++next) stream.Change(At(calls[next].Ms), calls[next].Hertz);
  };
  for (double wake : wakeUps) {
    collect(wake);
    stream.Advance(At(wake));
  }
  collect(shutdownMs);
  stream.Finish(At(shutdownMs));
}

// The wave the calls ask for on the frames from T0: each change SpeakerLatency
// after its call.
std::vector<std::int16_t> Ideal(const std::vector<Call>& calls, double lengthMs) {
  SquareWave wave(Rate);
  for (const Call& call : calls) wave.Schedule({Frames(call.Ms + 25), call.Hertz});
  std::vector<std::int16_t> frames(Frames(lengthMs));
  wave.Render(frames);
  return frames;
}

// The moment the stream's frame Index is heard: the output plays on from the
// moment its first frame went out.
double HeardMs(const RecordingOutput::Stream& stream, std::size_t index) {
  return MsAfterT0(stream.FirstWrite) + 1000.0 * static_cast<double>(index) / Rate;
}

// The first and one past the last frame of the stream that sound.
std::pair<std::size_t, std::size_t> Sounding(const RecordingOutput::Stream& stream) {
  const auto& f = stream.Frames;
  const auto first = std::find_if(f.begin(), f.end(), [](std::int16_t s) { return s != 0; });
  const auto last = std::find_if(f.rbegin(), f.rend(), [](std::int16_t s) { return s != 0; });
  if (first == f.end()) return {0, 0};
  return {static_cast<std::size_t>(first - f.begin()), static_cast<std::size_t>(f.rend() - last)};
}

struct WakeCase {
  const char* What;
  std::vector<double> WakeUps;
  double LateMs;  // how much later than asked the whole cue is heard
};

void PrintTo(const WakeCase& c, std::ostream* os) { *os << c.What; }

class ToneStreamWakeTest : public ::testing::TestWithParam<WakeCase> {};

TEST_P(ToneStreamWakeTest, PlaysEachToneAtItsPitchForItsTimeHoweverTheThreadWakes) {
  const WakeCase& c = GetParam();
  RecordingOutput out;
  ToneStream stream(out);
  const auto calls = Rise(0);
  PlayOn(stream, out, calls, c.WakeUps, 400);

  const auto streams = out.Streams();
  ASSERT_EQ(streams.size(), 1u);
  const auto& recorded = streams[0];
  // Frame for frame the wave asked for, heard LateMs after it was asked for.
  const std::size_t offset = Frames(MsAfterT0(recorded.FirstWrite) - c.LateMs);
  ASSERT_GE(recorded.Frames.size(), Frames(130)) << "the whole cue was written";
  const auto ideal = Ideal(calls, 1000);
  ASSERT_LE(offset + recorded.Frames.size(), ideal.size());
  EXPECT_TRUE(std::equal(recorded.Frames.begin(), recorded.Frames.end(), ideal.begin() + static_cast<long>(offset)));

  // Heard from 25 ms after the first call to 25 ms after the silence.
  const auto [first, end] = Sounding(recorded);
  EXPECT_DOUBLE_EQ(HeardMs(recorded, first), 25 + c.LateMs);
  EXPECT_NEAR(HeardMs(recorded, end), 125 + c.LateMs, 1000.0 / Rate);
  // Never written further ahead of the clock than the lead (and what a late start
  // had to catch up).
  EXPECT_EQ(out.MaxFramesAhead(), static_cast<long long>(Frames(15 + c.LateMs)));
}

INSTANTIATE_TEST_SUITE_P(
    WakeUps, ToneStreamWakeTest,
    ::testing::Values(WakeCase{"every 2 ms", Every(0.5, 2, 400), 0},
                      WakeCase{"every millisecond, with the calls", Every(0, 1, 400), 0},
                      WakeCase{"one wake-up 9 ms late in the middle", [] {
                                 auto w = Every(0.5, 2, 40.5);
                                 const auto rest = Every(49.5, 2, 400);
                                 w.insert(w.end(), rest.begin(), rest.end());
                                 return w;
                               }(), 0},
                      WakeCase{"the stream started 20 ms after the first call", Every(20, 2, 400), 0},
                      WakeCase{"the stream started 31 ms after the first call", Every(31, 2, 400), 6}),
    [](const auto& info) { return std::to_string(info.index); });

TEST(ToneStreamTest, EndsAfterAQuarterSecondWithoutAToneAndStartsFreshForTheNext) {
  RecordingOutput out;
  ToneStream stream(out);
  // A silence with nothing sounding, a click, and another click after a long pause.
  PlayOn(stream, out, {{0, 0}, {10, 1000}, {15, 0}, {700, 1000}, {705, 0}}, Every(0.5, 2, 1000), 1000);

  const auto streams = out.Streams();
  ASSERT_EQ(streams.size(), 2u);
  EXPECT_TRUE(streams[0].Ended);
  EXPECT_DOUBLE_EQ(MsAfterT0(streams[0].FirstWrite), 10.5) << "the first silence started nothing";
  EXPECT_LT(MsAfterT0(streams[1].FirstWrite), 701) << "the second click started a stream of its own";
  EXPECT_LT(HeardMs(streams[0], streams[0].Frames.size()), 320) << "written no further than idle";
  const double startsMs[] = {35, 725};
  for (std::size_t k = 0; k < 2; ++k) {
    const auto [first, end] = Sounding(streams[k]);
    EXPECT_DOUBLE_EQ(HeardMs(streams[k], first), startsMs[k]);
    EXPECT_EQ(end - first, Frames(5));
    EXPECT_EQ(streams[k].Frames[first], SquareWave::Amplitude) << "a fresh cycle, starting high";
  }
}

TEST(ToneStreamTest, AStallLongerThanASecondSkipsThePastInsteadOfWritingItAllAtOnce) {
  RecordingOutput out;
  ToneStream stream(out);
  stream.Change(At(0), 440);
  out.Now = At(0.5);
  stream.Advance(At(0.5));
  const std::size_t before = out.Streams()[0].Frames.size();
  out.Now = At(5000.5);
  stream.Advance(At(5000.5));
  const auto frames = out.Streams()[0].Frames;
  EXPECT_EQ(frames.size() - before, Frames(1000)) << "one second, not five";
  EXPECT_NE(frames.back(), 0) << "the tone goes on";
}

TEST(ToneStreamTest, TheWayOutPlaysWhatWasSoundedToItsEnd) {
  struct Case {
    const char* What;
    std::vector<Call> Calls;
    double SoundMs;  // how long it is heard
  } cases[] = {
      {"a click that ended just before", {{0, 100}, {5, 0}}, 5},
      {"a tone still on sounds until the way out", {{0, 1000}}, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    RecordingOutput out;
    ToneStream stream(out);
    PlayOn(stream, out, c.Calls, {0.5}, 6);
    const auto streams = out.Streams();
    ASSERT_EQ(streams.size(), 1u);
    const auto [first, end] = Sounding(streams[0]);
    EXPECT_DOUBLE_EQ(HeardMs(streams[0], first), 25);
    EXPECT_EQ(end - first, Frames(c.SoundMs));
    EXPECT_EQ(out.PlayOuts(), 1) << "and waited for the output to play it";
    EXPECT_TRUE(stream.Idle());
  }
}

TEST(ToneStreamTest, AFailedOutputBreaksTheStreamAndTakesNothingMore) {
  for (const bool refuseBegin : {true, false}) {
    SCOPED_TRACE(refuseBegin ? "refuses to begin" : "fails to write");
    RecordingOutput out;
    out.RefuseBegin = refuseBegin;
    out.FailWrites = !refuseBegin;
    ToneStream stream(out);
    PlayOn(stream, out, {{0, 440}, {3, 880}, {4, 0}, {300, 440}}, Every(0.5, 2, 400), 400);
    EXPECT_TRUE(stream.Broken());
    for (const auto& recorded : out.Streams()) EXPECT_TRUE(recorded.Frames.empty());
    EXPECT_EQ(out.PlayOuts(), 0);
  }
}

}  // namespace
