// The speaker's synthesizer on a real ALSA stream: the probe plays the system's
// tone sequences into a file device, and the recording is measured for what the
// machine's scheduler cannot change: the tones in order, the start of the sound
// after its call, lengths no shorter than the probe's own calls allow. Exact
// pitches and lengths are tested on a virtual clock.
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
  double Began;     // seconds after the first call began
  double Returned;  // the same, when the call returned
  unsigned Hertz;
};

struct ProbeRun {
  int ExitCode = -1;
  std::string Device;
  double OpenSeconds = 0;  // how long the device took to open
  std::vector<ProbeCall> Calls;
  std::string Errors;

  // The least time the speaker can have been asked to sound from the first call
  // to the last: each call stamps its change somewhere between its start and its
  // return.
  double ShortestSpan() const { return Calls.back().Began - Calls.front().Returned; }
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
      } else if (word == "open") {
        long long us = 0;
        out >> us;
        run.OpenSeconds = static_cast<double>(us) / 1e6;
      } else if (word == "call") {
        long long began = 0, returned = 0;
        unsigned hertz = 0;
        out >> began >> returned >> hertz;
        run.Calls.push_back({static_cast<double>(began) / 1e6, static_cast<double>(returned) / 1e6, hertz});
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

// Held at least as long as the probe's calls allow: a loaded machine stretches the
// probe's sleeps, never shortens them.
void ExpectAtLeastAsLongAsAsked(const WavSound& wav, const SoundSpan& span, const ProbeRun& run) {
  EXPECT_GE(wav.Seconds(span.Length()) + 1.0 / wav.SampleRate, run.ShortestSpan());
}

struct SweepCase {
  const char* Sequence;
  bool Rising;
  double FirstHz[2];  // the average pitch of the first 10 ms, within (the first
                      // tone's own pitch bounds it when the sleeps stretch)
};

void PrintTo(const SweepCase& c, std::ostream* os) { *os << c.Sequence; }

class SweepTest : public SpeakerTest, public ::testing::WithParamInterface<SweepCase> {};

TEST_P(SweepTest, SoundsItsTonesInOrder) {
  const SweepCase& c = GetParam();
  WavSound wav;
  ProbeRun run;
  const SoundSpan span = RecordOneSpan(c.Sequence, wav, run);
  ASSERT_GE(run.Calls.size(), 2u);
  EXPECT_TRUE(run.Errors.empty()) << run.Errors;
  ExpectAtLeastAsLongAsAsked(wav, span, run);

  const double first = testing_support::FrequencyIn(wav, span.Begin, span.Begin + wav.SampleAt(0.010));
  EXPECT_GT(first, c.FirstHz[0]);
  EXPECT_LT(first, c.FirstHz[1]);

  // Steadily up (or down), 10 ms at a time; a tone stretched by a busy machine may
  // fill two windows, so equal neighbours are allowed.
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
}

// CueRise: 100 to 10,000 Hz, 1 ms each. CueFall: 10,000 down to 200 Hz in 200 Hz
// steps. The box: 300 to 3,700 Hz in 200 Hz steps of 2 ms. Held as meant, the
// first 10 ms average 550 Hz for the rise, 9,100 Hz for the fall and 700 Hz for
// the box.
INSTANTIATE_TEST_SUITE_P(
    Cues, SweepTest,
    ::testing::Values(SweepCase{"rise", true, {90, 800}}, SweepCase{"fall", false, {8500, 10200}},
                      SweepCase{"box", true, {290, 950}}),
    [](const auto& info) { return std::string(info.param.Sequence); });

// A click is one half-cycle of 100 Hz, high for 240 samples at 48 kHz, whether the
// device was got ready before (as the program's key wait does) or the click itself
// opened it.
TEST_F(SpeakerTest, ClickIsHalfACycleOf100HzHeardWithin25MsOfItsCall) {
  for (const char* mode : {"", "--cold "}) {
    SCOPED_TRACE(*mode ? "opened by the click" : "got ready before");
    WavSound wav;
    ProbeRun run;
    const SoundSpan span = RecordOneSpan(std::string(mode) + "click", wav, run);
    ASSERT_EQ(run.Calls.size(), 2u);
    ExpectAtLeastAsLongAsAsked(wav, span, run);
    const auto firstLow = testing_support::SignChanges(wav, span.Begin, span.End);
    const std::size_t highRun = firstLow.empty() ? span.Length() : firstLow.front() - span.Begin;
    EXPECT_NEAR(wav.Seconds(highRun), 1.0 / 200, 0.0001);
    EXPECT_EQ(testing_support::Peak(wav), 8192) << "a quarter of full scale";
    // The stream plays from its first frame written, and the click follows 25 ms
    // after its call: the silence before it is what was left of those 25 ms when
    // the stream started.
    EXPECT_LE(wav.Seconds(span.Begin), 0.025 + 1.0 / wav.SampleRate);
  }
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
