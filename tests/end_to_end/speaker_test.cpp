// The speaker's synthesizer on a real ALSA stream: the probe plays the system's
// tone sequences into a file device, and the recording is measured. Timing
// bounds allow for a loaded machine; the pitches and lengths are checked against
// the moments at which the probe itself made its calls.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "support/file_bytes.h"
#include "support/temp_dir.h"
#include "support/wav_analysis.h"

namespace {

using testing_support::FindSoundSpans;
using testing_support::SoundSpan;
using testing_support::WavSound;

struct ProbeCall {
  double At;  // seconds after the first call
  unsigned Hertz;
};

struct ProbeRun {
  int ExitCode = -1;
  std::string Device;
  std::vector<ProbeCall> Calls;
  std::string Errors;
};

using testing_support::ReadFile;

class SpeakerTest : public ::testing::Test {
 protected:
  std::string WavPath() const { return dir.File("speaker.wav"); }

  // An ALSA configuration of its own whose default device records into a WAV
  // file and plays to nothing; it never blocks, so only the synthesizer's own
  // clock paces the stream.
  void UseRecordingDevice() {
    std::ofstream(dir.File("asound.conf")) << "pcm.!default {\n  type file\n"
                                           << "  slave.pcm { type null }\n"
                                           << "  file \"" << WavPath() << "\"\n"
                                           << "  format \"wav\"\n}\n";
  }
  // A default device on a sound card that does not exist.
  void UseMissingDevice() {
    std::ofstream(dir.File("asound.conf")) << "pcm.!default { type hw; card 31 }\n";
  }

  ProbeRun RunProbe(const std::string& arguments) {
    const std::string command = "ALSA_CONFIG_PATH='" + dir.File("asound.conf") + "' '" +
                                DIALSHIFT_BINARY_DIR "/tests/drivers/speaker_probe' " + arguments +
                                " >'" + dir.File("out") + "' 2>'" + dir.File("err") + "'";
    ProbeRun run;
    const int status = std::system(command.c_str());
    run.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.Errors = ReadFile(dir.File("err"));
    std::istringstream out(ReadFile(dir.File("out")));
    std::string word;
    while (out >> word) {
      if (word == "device") {
        out >> run.Device;
      } else if (word == "call") {
        long long us = 0;
        unsigned hertz = 0;
        out >> us >> hertz;
        run.Calls.push_back({static_cast<double>(us) / 1e6, hertz});
      }
    }
    return run;
  }

  WavSound Recording() {
    auto wav = testing_support::ReadWav(WavPath());
    EXPECT_TRUE(wav.has_value()) << "no recording at " << WavPath();
    return wav.value_or(WavSound{48000, 1, {}});
  }

  // Plays a sequence into the recording device and gives its one stretch of sound.
  SoundSpan RecordOneSpan(const std::string& sequence, WavSound& wav, ProbeRun& run) {
    UseRecordingDevice();
    run = RunProbe(sequence);
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_EQ(run.Device, "alsa");
    wav = Recording();
    const auto spans = FindSoundSpans(wav);
    EXPECT_EQ(spans.size(), 1u);
    return spans.empty() ? SoundSpan{} : spans.front();
  }

  testing_support::TempDir dir;
};

// The wave's cycles from the start of the span to each call match what the calls
// asked for, tone by tone: every pitch held exactly as long as the program held it.
void ExpectCyclesFollowCalls(const WavSound& wav, const SoundSpan& span,
                             const std::vector<ProbeCall>& calls) {
  double expected = 0;
  for (std::size_t k = 1; k < calls.size(); ++k) {
    expected += calls[k - 1].Hertz * (calls[k].At - calls[k - 1].At);
    const double measured =
        testing_support::CyclesIn(wav, span.Begin, span.Begin + wav.SampleAt(calls[k].At));
    ASSERT_NEAR(measured, expected, 1.5) << "at call " << k << ", " << calls[k].At * 1e3 << " ms";
  }
}

// A click lasts as long as the probe held it, which is its 5 ms and what a
// loaded machine adds to the sleep.
void ExpectClickLength(const WavSound& wav, const SoundSpan& span, double held) {
  EXPECT_NEAR(wav.Seconds(span.Length()), held, 0.001);
  EXPECT_GT(wav.Seconds(span.Length()), 0.0045);
  EXPECT_LT(wav.Seconds(span.Length()), 0.015);
}

struct SweepCase {
  const char* Sequence;
  double NominalSeconds;
  bool Rising;
  double FirstHz[2];  // the average pitch of the first 10 ms, within (the first
                      // tone's own pitch bounds it when the sleeps stretch)
  double EndSeconds;  // the length of the last stretch measured
  double EndHz[2];    // its average pitch, within
};

void PrintTo(const SweepCase& c, std::ostream* os) { *os << c.Sequence; }

class SweepTest : public SpeakerTest, public ::testing::WithParamInterface<SweepCase> {};

TEST_P(SweepTest, SoundsEachToneAtItsPitchForItsTime) {
  const SweepCase& c = GetParam();
  WavSound wav;
  ProbeRun run;
  const SoundSpan span = RecordOneSpan(c.Sequence, wav, run);
  ASSERT_GE(run.Calls.size(), 2u);
  EXPECT_TRUE(run.Errors.empty()) << run.Errors;

  // As long as the calls took, and at least about as long as the sequence is meant
  // to last: a busy machine stretches the probe's sleeps, never shortens them, so
  // only the probe's own span bounds it from above.
  const double played = run.Calls.back().At;
  EXPECT_NEAR(wav.Seconds(span.Length()), played, 0.002 + 0.05 * played);
  EXPECT_GT(wav.Seconds(span.Length()), c.NominalSeconds * 0.7);

  // Both ends at the pitches the sequence starts and ends with.
  const double first = testing_support::FrequencyIn(wav, span.Begin, span.Begin + wav.SampleAt(0.010));
  const double last =
      testing_support::FrequencyIn(wav, span.End - wav.SampleAt(c.EndSeconds), span.End);
  EXPECT_GT(first, c.FirstHz[0]);
  EXPECT_LT(first, c.FirstHz[1]);
  EXPECT_GT(last, c.EndHz[0]);
  EXPECT_LT(last, c.EndHz[1]);

  // Steadily up (or down) in between, 10 ms at a time; a tone stretched by a busy
  // machine may fill two windows, so equal neighbours are allowed.
  double previous = c.Rising ? 0 : 1e9;
  const std::size_t window = wav.SampleAt(0.010);
  for (std::size_t at = span.Begin; at + window <= span.End; at += window) {
    const double hz = testing_support::FrequencyIn(wav, at, at + window);
    if (c.Rising) {
      EXPECT_GE(hz, previous) << "at " << wav.Seconds(at - span.Begin) * 1e3 << " ms";
    } else {
      EXPECT_LE(hz, previous) << "at " << wav.Seconds(at - span.Begin) * 1e3 << " ms";
    }
    previous = hz;
  }

  ExpectCyclesFollowCalls(wav, span, run.Calls);
}

// CueRise: 100 to 10,000 Hz, 1 ms each. CueFall: 10,000 down to 200 Hz in 200 Hz
// steps. The box: 300 to 3,700 Hz in 200 Hz steps of 2 ms. Held as meant, the
// first 10 ms average 550 Hz for the rise, 9,100 Hz for the fall and 700 Hz for
// the box; the last 5 ms of the fall average 600 Hz.
INSTANTIATE_TEST_SUITE_P(
    Cues, SweepTest,
    ::testing::Values(SweepCase{"rise", 0.100, true, {90, 800}, 0.002, {9000, 10500}},
                      SweepCase{"fall", 0.050, false, {8500, 10200}, 0.005, {300, 1000}},
                      SweepCase{"box", 0.036, true, {290, 950}, 0.002, {3300, 4100}}),
    [](const auto& info) { return std::string(info.param.Sequence); });

TEST_F(SpeakerTest, ClickIsHalfACycleOf100HzFor5Ms) {
  WavSound wav;
  ProbeRun run;
  const SoundSpan span = RecordOneSpan("click", wav, run);
  // 100 Hz held 5 ms is one half-cycle: high for 240 samples at 48 kHz.
  ExpectClickLength(wav, span, run.Calls[1].At - run.Calls[0].At);
  const auto firstLow = testing_support::SignChanges(wav, span.Begin, span.End);
  const std::size_t highRun = firstLow.empty() ? span.Length() : firstLow.front() - span.Begin;
  EXPECT_NEAR(wav.Seconds(highRun), 1.0 / 200, 0.0001);
}

TEST_F(SpeakerTest, SoundsAtAQuarterOfFullScaleAfterAFixedLatency) {
  WavSound wav;
  ProbeRun run;
  const SoundSpan span = RecordOneSpan("click", wav, run);
  EXPECT_EQ(testing_support::Peak(wav), 8192);
  // The stream starts with the first call, and its sound follows 25 ms later.
  EXPECT_NEAR(wav.Seconds(span.Begin), 0.025, 0.001);
}

TEST_F(SpeakerTest, KeepsTheClocksTimeBetweenCuesOnADeviceThatNeverWaits) {
  UseRecordingDevice();
  const ProbeRun run = RunProbe("click-twice 60");
  ASSERT_EQ(run.Calls.size(), 4u);
  const WavSound wav = Recording();
  const auto spans = FindSoundSpans(wav);
  ASSERT_EQ(spans.size(), 2u);
  EXPECT_NEAR(wav.Seconds(spans[1].Begin - spans[0].Begin), run.Calls[2].At, 0.001);
}

TEST_F(SpeakerTest, StartsAgainCleanlyAfterFallingIdle) {
  UseRecordingDevice();
  const ProbeRun run = RunProbe("click-twice 500");
  ASSERT_EQ(run.Calls.size(), 4u);
  const WavSound wav = Recording();
  const auto spans = FindSoundSpans(wav);
  ASSERT_EQ(spans.size(), 2u);
  for (const SoundSpan& span : spans)
    EXPECT_GT(wav.Samples[span.Begin], 0) << "each click starts a fresh cycle";
  ExpectClickLength(wav, spans[0], run.Calls[1].At - run.Calls[0].At);
  ExpectClickLength(wav, spans[1], run.Calls[3].At - run.Calls[2].At);
  // The stream stopped in the pause and began again 25 ms before the second click.
  EXPECT_LT(wav.Seconds(spans[1].Begin - spans[0].Begin), run.Calls[2].At - 0.1);
}

TEST_F(SpeakerTest, HoldsOnlySilenceWithoutATone) {
  UseRecordingDevice();
  const ProbeRun run = RunProbe("none 100");
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_EQ(run.Device, "alsa");
  if (const auto wav = testing_support::ReadWav(WavPath())) {
    EXPECT_EQ(testing_support::Peak(*wav), 0);
  }
}

TEST_F(SpeakerTest, FallsSilentWithoutAWordWhenNoDeviceOpens) {
  UseMissingDevice();
  const ProbeRun run = RunProbe("rise");
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_EQ(run.Device, "silent");
  EXPECT_EQ(run.Calls.size(), 101u);
  EXPECT_EQ(run.Errors, "") << "ALSA's messages would land on the screen";
}

}  // namespace
