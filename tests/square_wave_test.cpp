/*
 * Checks the square-wave generator sample by sample at 48 kHz. The tests schedule changes as
 * {frame, Hz} pairs, with 0 Hz as silence, then draw frames and judge them by run lengths, sign
 * changes or single samples. A wave keeps its position and phase between draws, so the order of
 * Schedule and Render calls in a test decides which frame a change meets.
 */
#include "tui/platform/sound/square_wave.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using tui::platform::SquareWave;
using tui::platform::ToneChange;

constexpr unsigned Rate = 48000;

// Draws the next frames of the wave, going on from where the previous draw stopped.
std::vector<std::int16_t> Render(SquareWave& wave, std::size_t frames) {
  std::vector<std::int16_t> out(frames);
  wave.Render(out);
  return out;
}

// Lengths of the runs of equal samples, in order.
std::vector<std::size_t> Runs(const std::vector<std::int16_t>& samples) {
  std::vector<std::size_t> runs;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    // Testing i == 0 first keeps samples[i - 1] inside the vector. A new run opens at 0 and the
    // increment below counts its first sample: {5, 5, -5} gives {2, 1}.
    if (i == 0 || samples[i] != samples[i - 1]) runs.push_back(0);
    ++runs.back();
  }
  return runs;
}

// Counts direct flips between high and low; a step into or out of silence (0) adds nothing.
int SignChanges(const std::vector<std::int16_t>& samples) {
  int changes = 0;
  for (std::size_t i = 1; i < samples.size(); ++i)
    changes += (samples[i] > 0) != (samples[i - 1] > 0) && samples[i] != 0 && samples[i - 1] != 0;
  return changes;
}

class FrequencyTest : public ::testing::TestWithParam<unsigned> {};

TEST_P(FrequencyTest, HoldsExactlyThePitchAsked) {
  SquareWave wave(Rate);
  wave.Schedule({0, GetParam()});
  const auto second = Render(wave, Rate);
  // 440 Hz has 880 half-cycles in a second but 879 flips between them, as the first half-cycle
  // starts without one; the tolerance of 1 covers this.
  EXPECT_NEAR(SignChanges(second), 2 * static_cast<int>(GetParam()), 1);
}

// Except for 100 Hz, these pitches have no whole number of frames per cycle. 10000 Hz needs 4.8,
// and a period rounded to 5 would give about 19200 flips instead of 20000.
INSTANTIATE_TEST_SUITE_P(Pitches, FrequencyTest, ::testing::Values(37u, 100u, 440u, 3700u, 10000u));

TEST(SquareWaveTest, IsAQuarterOfFullScaleStartingHigh) {
  SquareWave wave(Rate);
  wave.Schedule({0, 1000});
  const auto out = Render(wave, 480);
  for (std::int16_t s : out) ASSERT_TRUE(s == 8192 || s == -8192) << s;
  EXPECT_EQ(out.front(), 8192);
  // 1000 Hz at 48 kHz: half-cycles of exactly 24 frames.
  for (std::size_t run : Runs(out)) EXPECT_EQ(run, 24u);
}

TEST(SquareWaveTest, SoundsFromTheChangesFrameToTheSilencesFrame) {
  SquareWave wave(Rate);
  wave.Schedule({100, 500});
  wave.Schedule({340, 0});
  // Drawn in uneven pieces, as the device thread does.
  std::vector<std::int16_t> out;
  // The second piece ends exactly at frame 100, where the tone starts, while the silence at 340
  // falls inside the last piece (frames 301 to 399).
  for (std::size_t piece : {7u, 93u, 1u, 200u, 99u}) {
    const auto part = Render(wave, piece);
    out.insert(out.end(), part.begin(), part.end());
  }
  for (std::size_t i = 0; i < out.size(); ++i)
    ASSERT_EQ(out[i] != 0, i >= 100 && i < 340) << "frame " << i;
  EXPECT_FALSE(wave.Sounding());
  EXPECT_EQ(wave.Position(), 400u);
}

TEST(SquareWaveTest, ChangesPitchWithoutBreakingTheWave) {
  SquareWave wave(Rate);
  wave.Schedule({0, 1000});
  wave.Schedule({30, 2000});
  const auto runs = Runs(Render(wave, 100));
  // High for 24 frames; low from frame 24: 6 frames at 1000 Hz carry the phase
  // to 5/8 of a cycle, and 2000 Hz finishes that half-cycle in 9 more.
  ASSERT_GE(runs.size(), 4u);
  EXPECT_EQ(runs[0], 24u);
  EXPECT_EQ(runs[1], 15u);
  EXPECT_EQ(runs[2], 12u);
  EXPECT_EQ(runs[3], 12u);
}

TEST(SquareWaveTest, AToneAfterSilenceStartsAFreshCycle) {
  SquareWave wave(Rate);
  wave.Schedule({0, 1000});
  wave.Schedule({30, 0});  // silenced in the low half
  wave.Schedule({50, 1000});
  const auto out = Render(wave, 100);
  EXPECT_EQ(out[29], -8192);
  EXPECT_EQ(out[49], 0);
  // Frame 30 was 5/8 through a 48-frame cycle; a phase kept across the silence would start low
  // here.
  EXPECT_EQ(out[50], 8192);
  EXPECT_EQ(Runs({out.begin() + 50, out.end()}).front(), 24u);
}

TEST(SquareWaveTest, PitchesAtOrAboveHalfTheRateAreSilent) {
  SquareWave wave(Rate);
  wave.Schedule({0, Rate / 2});
  for (std::int16_t s : Render(wave, 100)) ASSERT_EQ(s, 0);
  // 23999 Hz, one below the limit, still sounds.
  wave.Schedule({100, Rate / 2 - 1});
  EXPECT_EQ(Render(wave, 1).front(), 8192);
}

TEST(SquareWaveTest, AChangeForAFrameAlreadyGoneTakesEffectAtOnce) {
  SquareWave wave(Rate);
  Render(wave, 50);
  wave.Schedule({10, 1000});
  // The wave stands at frame 50, so the change asked for frame 10 shows in the very next sample.
  EXPECT_EQ(Render(wave, 1).front(), 8192);
  wave.Schedule({200, 0});
  wave.Schedule({150, 1000});  // out of order: after the one before it
  EXPECT_EQ(wave.LastChangeFrame(), 200u);
}

TEST(SquareWaveTest, SkippingLeavesTheWaveWhereRenderingWould) {
  SquareWave drawn(Rate);
  SquareWave skipped(Rate);
  for (SquareWave* wave : {&drawn, &skipped}) {
    wave->Schedule({10, 440});
    wave->Schedule({1000, 3700});
    wave->Schedule({1500, 0});
    wave->Schedule({1600, 900});
  }
  // Frame 2345 lies past all four changes and partway through a 900 Hz cycle, so a phase lost in
  // skipping would show in the 500 frames compared below.
  Render(drawn, 2345);
  skipped.Skip(2345);
  EXPECT_EQ(skipped.Position(), drawn.Position());
  EXPECT_EQ(Render(skipped, 500), Render(drawn, 500));
}

TEST(SquareWaveTest, RestartIsSilentAtFrameZeroWithNothingPending) {
  SquareWave wave(Rate);
  wave.Schedule({0, 1000});
  wave.Schedule({500, 0});
  Render(wave, 10);
  // At frame 10 the tone is sounding and the change for frame 500 still waits; both must go.
  wave.Restart();
  EXPECT_EQ(wave.Position(), 0u);
  EXPECT_FALSE(wave.Sounding());
  EXPECT_FALSE(wave.ChangesPending());
  for (std::int16_t s : Render(wave, 600)) ASSERT_EQ(s, 0);
}

}  // namespace
