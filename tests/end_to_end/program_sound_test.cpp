// The real program's sound: dialshift runs in a pseudo-terminal with an ALSA
// configuration whose default device records into a WAV file; the user picks an
// entry up, drops it, steps down, opens the help and leaves, and the recording is
// checked cue by cue for what a loaded machine cannot change: the cues in order,
// each tone after the one before, lengths no shorter than meant. Without sound the
// program leaves the sound system alone.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "end_to_end/program_run.h"
#include "support/pty_session.h"
#include "support/temp_dir.h"
#include "support/wav_analysis.h"

namespace {

using testing_support::FindSoundSpans;
using testing_support::FrequencyIn;
using testing_support::PtyOptions;
using testing_support::PtySession;
using testing_support::SoundSpan;
using testing_support::VtermScreen;
using testing_support::WavSound;

using program_run::DemoFile;
using program_run::Patience;
using program_run::Program;

class ProgramSoundTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::copy_file(DemoFile, dir.Path() / "TELIX.FON");
    // The default device records into a WAV file and plays to nothing; it never
    // blocks, so only the synthesizer's own clock paces the stream.
    std::ofstream(dir.File("asound.conf")) << "pcm.!default {\n  type file\n"
                                           << "  slave.pcm { type null }\n"
                                           << "  file \"" << WavPath() << "\"\n"
                                           << "  format \"wav\"\n}\n";
  }
  std::string WavPath() const { return dir.File("program.wav"); }

  std::unique_ptr<PtySession> Start(std::vector<std::string> args) {
    PtyOptions options;
    options.Args = std::move(args);
    options.Cwd = dir.Path().string();
    options.Env["ALSA_CONFIG_PATH"] = dir.File("asound.conf");
    auto s = PtySession::Start(Program, options);
    if (s && !s->WaitFor([](const VtermScreen& v) { return v.RowText(21).find("Exit") != std::string::npos &&
                                                            v.GlyphOn(6, 2, U' ', 4); },
                         Patience))
      ADD_FAILURE() << "the main screen did not come up";
    return s;
  }

  // Sends one key once the program waits for it, and waits for what it shows: keys
  // typed while the program is busy (drawing, playing a cue) are dropped. The cue
  // before it ended before the program waited; the pause makes at least that much
  // silence after it in the recording (the tones keep their moments), so each cue is
  // a span of its own: cues typed back to back sound as one.
  static void Step(PtySession& s, const std::string& key, const std::function<bool(const VtermScreen&)>& shown,
                   const char* what) {
    EXPECT_TRUE(program_run::WaitIdle(s, Patience)) << "the program never waited for " << what;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    s.Send(key);
    EXPECT_TRUE(s.WaitFor(shown, Patience)) << "no effect of " << what;
  }

  // Enter (pick up), Enter (drop), Down, F1 (the help box), Esc (closes it), then
  // the exit dialog and Quit without saving.
  static void PlayTheCues(PtySession& s) {
    Step(s, "\r", [](const VtermScreen& v) { return v.GlyphOn(6, 2, U'►', 5); }, "Enter");
    Step(s, "\r", [](const VtermScreen& v) { return v.GlyphOn(6, 2, U' ', 4); }, "Enter");
    Step(s, "\x1b[B", [](const VtermScreen& v) { return v.GlyphOn(7, 2, U' ', 4); }, "Down");
    Step(s, "\x1bOP", [](const VtermScreen& v) { return v.ScreenContains("Dialshift HELP"); }, "F1");
    Step(s, "\x1b", [](const VtermScreen& v) { return !v.ScreenContains("Dialshift HELP"); }, "Esc");
    Step(s, "\x1b", [](const VtermScreen& v) { return v.ScreenContains("You are about to exit"); }, "Esc");
    s.Type("q", Patience);
    EXPECT_EQ(s.WaitForExit(Patience), 0);
  }

  testing_support::TempDir dir;
};

// At least about as long as meant: a busy machine stretches the 1 ms and 2 ms
// sleeps, never shortens them.
void ExpectLength(const WavSound& wav, const SoundSpan& span, double nominal, const char* what) {
  EXPECT_GT(wav.Seconds(span.Length()), nominal * 0.7) << what;
}

// The average pitch of the first Seconds of a span.
double Head(const WavSound& wav, const SoundSpan& span, double seconds) {
  return FrequencyIn(wav, span.Begin, span.Begin + wav.SampleAt(seconds));
}

// Each 10 ms of the span at or above (or below) the one before: a tone stretched by
// a busy machine may fill two windows.
void ExpectSteady(const WavSound& wav, const SoundSpan& span, bool rising, const char* what) {
  double previous = rising ? 0 : 1e9;
  const std::size_t window = wav.SampleAt(0.010);
  for (std::size_t at = span.Begin; at + window <= span.End; at += window) {
    const double hz = FrequencyIn(wav, at, at + window);
    if (rising) EXPECT_GE(hz, previous) << what << " at " << wav.Seconds(at - span.Begin) * 1e3 << " ms";
    else EXPECT_LE(hz, previous) << what << " at " << wav.Seconds(at - span.Begin) * 1e3 << " ms";
    previous = hz;
  }
}

// Whether the program has loaded the sound system's library.
bool LoadedAlsa(const PtySession& s) {
  std::ifstream maps("/proc/" + std::to_string(s.Pid()) + "/maps");
  std::string line;
  while (std::getline(maps, line))
    if (line.find("libasound") != std::string::npos) return true;
  return false;
}

std::string Describe(const WavSound& wav, const std::vector<SoundSpan>& spans) {
  std::ostringstream out;
  for (const SoundSpan& s : spans)
    out << "  at " << wav.Seconds(s.Begin) << " s, " << wav.Seconds(s.Length()) * 1e3 << " ms\n";
  return out.str();
}

TEST_F(ProgramSoundTest, CuesAndTheHelpBoxSoundAsTheUserActs) {
  auto s = Start({});
  ASSERT_TRUE(s);
  PlayTheCues(*s);
  const auto wav = testing_support::ReadWav(WavPath());
  ASSERT_TRUE(wav.has_value()) << "no recording at " << WavPath();
  const auto spans = FindSoundSpans(*wav);
  // Rise, fall, click, the help box opening, the exit dialog opening.
  ASSERT_EQ(spans.size(), 5u) << Describe(*wav, spans);

  // CueRise: 100 Hz up to 10 kHz, 1 ms a step, about 100 ms.
  const SoundSpan& rise = spans[0];
  ExpectLength(*wav, rise, 0.100, "rise");
  EXPECT_GT(Head(*wav, rise, 0.010), 90);
  EXPECT_LT(Head(*wav, rise, 0.010), 800);
  ExpectSteady(*wav, rise, true, "rise");

  // CueFall: 10 kHz down to 200 Hz in 200 Hz steps of 1 ms, about 50 ms.
  const SoundSpan& fall = spans[1];
  ExpectLength(*wav, fall, 0.050, "fall");
  EXPECT_GT(Head(*wav, fall, 0.010), 8500);
  EXPECT_LT(Head(*wav, fall, 0.010), 10200);
  ExpectSteady(*wav, fall, false, "fall");

  // CueClick: 100 Hz for 5 ms, one half-cycle high.
  const SoundSpan& click = spans[2];
  EXPECT_GT(wav->Seconds(click.Length()), 0.0045);
  EXPECT_NEAR(testing_support::FirstHalfCycleFrequency(*wav, click), 100, 5);

  // The help box grows in 18 frames, the tone 200 Hz higher with each, from 300 Hz
  // to 3,700 Hz, 2 ms a frame: the first half-cycle is 300 Hz.
  const SoundSpan& help = spans[3];
  ExpectLength(*wav, help, 0.036, "help box");
  EXPECT_NEAR(testing_support::FirstHalfCycleFrequency(*wav, help), 300, 30);
  ExpectSteady(*wav, help, true, "help box");

  // The exit dialog's box rises from 300 Hz the same way.
  EXPECT_NEAR(testing_support::FirstHalfCycleFrequency(*wav, spans[4]), 300, 30);
}

// Without sound, from the start or turned off with F2, the same session holds
// nothing but silence (or no recording at all: the device may never open).
TEST_F(ProgramSoundTest, SilentWithNsOrAfterF2) {
  struct Case {
    const char* Name;
    std::vector<std::string> Args;
    bool PressF2;
  };
  const Case cases[] = {{"NS", {"/NS"}, false}, {"F2", {}, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    std::filesystem::remove(WavPath());
    auto s = Start(c.Args);
    ASSERT_TRUE(s);
    if (c.PressF2) {
      Step(*s, "\x1bOQ", [](const VtermScreen& v) { return v.RowText(17).find("Sound On") != std::string::npos; },
           "F2");
    } else {
      EXPECT_NE(s->Screen().RowText(17).find("Sound On"), std::string::npos) << "/NS shows Sound On";
      EXPECT_FALSE(LoadedAlsa(*s)) << "/NS leaves the sound system alone";
    }
    PlayTheCues(*s);
    if (const auto wav = testing_support::ReadWav(WavPath())) {
      EXPECT_EQ(testing_support::Peak(*wav), 0);
    }
  }
}

// With /NS the sound system is not loaded, not even while cues would play; F2
// turns the sound on, and the next cue is heard.
TEST_F(ProgramSoundTest, NsLoadsNoSoundSystemUntilF2TurnsTheSoundOn) {
  auto s = Start({"/NS"});
  ASSERT_TRUE(s);
  Step(*s, "\r", [](const VtermScreen& v) { return v.GlyphOn(6, 2, U'►', 5); }, "Enter");
  Step(*s, "\r", [](const VtermScreen& v) { return v.GlyphOn(6, 2, U' ', 4); }, "Enter");
  EXPECT_TRUE(program_run::WaitIdle(*s, Patience));
  EXPECT_FALSE(LoadedAlsa(*s)) << "cues with the sound off touch nothing";
  EXPECT_FALSE(std::filesystem::exists(WavPath()));

  Step(*s, "\x1bOQ", [](const VtermScreen& v) { return v.RowText(17).find("Sound Off") != std::string::npos; },
       "F2");
  Step(*s, "\r", [](const VtermScreen& v) { return v.GlyphOn(6, 2, U'►', 5); }, "Enter");
  EXPECT_TRUE(program_run::WaitIdle(*s, Patience));
  EXPECT_TRUE(LoadedAlsa(*s));
  Step(*s, "\x1b", [](const VtermScreen& v) { return v.ScreenContains("You are about to exit"); }, "Esc");
  s->Type("q", Patience);
  EXPECT_EQ(s->WaitForExit(Patience), 0);

  const auto wav = testing_support::ReadWav(WavPath());
  ASSERT_TRUE(wav.has_value()) << "no recording at " << WavPath();
  const auto spans = FindSoundSpans(*wav);
  // The rise of the pick-up, then the exit dialog's box.
  ASSERT_EQ(spans.size(), 2u) << Describe(*wav, spans);
  ExpectLength(*wav, spans[0], 0.100, "rise");
  EXPECT_LT(Head(*wav, spans[0], 0.010), 800);
  ExpectSteady(*wav, spans[0], true, "rise");
}

}  // namespace
