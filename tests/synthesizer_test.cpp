// The synthesizer's thread and when it opens its output: never for a silence, once
// and on its own thread when sound is first wanted, and silent for good when no
// output opens.
#include "tui/platform/sound/synthesizer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "support/recording_output.h"

namespace {

using testing_support::RecordingOutput;
using tui::platform::PcmOutput;
using tui::platform::Synthesizer;

// Opens a recording output, or none, and notes each call and its thread.
class CountingOpener {
 public:
  explicit CountingOpener(bool opens) : opens_(opens) {}
  Synthesizer::OutputOpener Opener() {
    return [this]() -> std::unique_ptr<PcmOutput> {
      ++calls;
      thread = std::this_thread::get_id();
      if (!opens_) return nullptr;
      auto output = std::make_unique<Forwarding>(recording);
      return output;
    };
  }
  std::atomic<int> calls{0};
  std::thread::id thread;
  RecordingOutput recording;

 private:
  // The synthesizer owns its output; this one hands everything to the recording
  // the test keeps.
  class Forwarding final : public PcmOutput {
   public:
    explicit Forwarding(RecordingOutput& to) : to_(to) {}
    unsigned Rate() const override { return to_.Rate(); }
    std::uint64_t BufferFrames() const override { return to_.BufferFrames(); }
    bool Begin() override { return to_.Begin(); }
    bool Write(std::span<const std::int16_t> frames, std::size_t keep) override { return to_.Write(frames, keep); }
    void End() override { to_.End(); }
    void PlayOut(std::chrono::milliseconds limit) override { to_.PlayOut(limit); }

   private:
    RecordingOutput& to_;
  };

  bool opens_;
};

bool AnySound(const RecordingOutput& recording) {
  for (const auto& stream : recording.Streams())
    if (std::any_of(stream.Frames.begin(), stream.Frames.end(), [](std::int16_t s) { return s != 0; })) return true;
  return false;
}

TEST(SynthesizerTest, ASilenceAloneOpensNothing) {
  CountingOpener opener(true);
  Synthesizer speaker(opener.Opener());
  speaker.Silence();
  speaker.Shutdown();
  EXPECT_EQ(opener.calls, 0);
}

TEST(SynthesizerTest, OpensItsOutputOnceOnItsOwnThreadWhenSoundIsFirstWanted) {
  for (const bool prepared : {true, false}) {
    SCOPED_TRACE(prepared ? "got ready first" : "opened by the first tone");
    CountingOpener opener(true);
    Synthesizer speaker(opener.Opener());
    if (prepared) speaker.Prepare();
    speaker.Tone(1000);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    speaker.Silence();
    speaker.Prepare();
    speaker.Shutdown();
    EXPECT_EQ(opener.calls, 1);
    EXPECT_NE(opener.thread, std::this_thread::get_id());
    EXPECT_TRUE(AnySound(opener.recording)) << "the tone was played";
  }
}

TEST(SynthesizerTest, StaysSilentWhenNoOutputOpens) {
  CountingOpener opener(false);
  Synthesizer speaker(opener.Opener());
  speaker.Prepare();
  for (unsigned hertz : {440u, 0u, 880u}) hertz ? speaker.Tone(hertz) : speaker.Silence();
  speaker.Shutdown();
  speaker.Tone(440);  // after the way out: ignored
  EXPECT_EQ(opener.calls, 1);
}

}  // namespace
