#include "tui/platform/sound/speaker_alsa.h"

#include <thread>

#include "tui/platform/sound/alsa_library.h"

namespace tui::platform {
namespace {

using namespace std::chrono_literals;

constexpr unsigned WantedRate = 48000;
constexpr unsigned BufferMicroseconds = 100000;
constexpr unsigned PeriodMicroseconds = 5000;
constexpr auto PlayOutPoll = 2ms;

void IgnoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

class AlsaOutput final : public PcmOutput {
 public:
  // Takes the library first, so it is released last.
  AlsaOutput(std::unique_ptr<const AlsaLibrary> library, snd_pcm_t* pcm)
      : alsa_(std::move(library)), pcm_(pcm, PcmCloser{alsa_.get()}) {}

  // Mono 16-bit at about WantedRate, a buffer of about 100 ms, started by the first
  // frame written. False when the device refuses.
  bool Configure();

  unsigned Rate() const override { return rate_; }
  std::uint64_t BufferFrames() const override { return bufferFrames_; }
  bool Begin() override;
  bool Write(std::span<const std::int16_t> frames, std::size_t keepAfterUnderrun) override;
  void End() override { alsa_->snd_pcm_drop(pcm_.get()); }
  void PlayOut(std::chrono::milliseconds limit) override;

 private:
  // The program holds one device at most; once it is closed, ALSA's cached copy of
  // its configuration files is of no further use and is freed with it.
  struct PcmCloser {
    const AlsaLibrary* Alsa;
    void operator()(snd_pcm_t* pcm) const {
      Alsa->snd_pcm_close(pcm);
      Alsa->snd_config_update_free_global();
    }
  };

  std::unique_ptr<const AlsaLibrary> alsa_;
  std::unique_ptr<snd_pcm_t, PcmCloser> pcm_;
  unsigned rate_ = 0;
  snd_pcm_uframes_t bufferFrames_ = 0;
};

bool AlsaOutput::Configure() {
  const AlsaLibrary& a = *alsa_;
  snd_pcm_t* const pcm = pcm_.get();
  snd_pcm_hw_params_t* rawHw = nullptr;
  if (a.snd_pcm_hw_params_malloc(&rawHw) < 0) return false;
  const std::unique_ptr<snd_pcm_hw_params_t, decltype(a.snd_pcm_hw_params_free)> hw(rawHw, a.snd_pcm_hw_params_free);
  unsigned rate = WantedRate;
  unsigned bufferTime = BufferMicroseconds;
  unsigned periodTime = PeriodMicroseconds;
  if (a.snd_pcm_hw_params_any(pcm, hw.get()) < 0 ||
      a.snd_pcm_hw_params_set_access(pcm, hw.get(), SND_PCM_ACCESS_RW_INTERLEAVED) < 0 ||
      a.snd_pcm_hw_params_set_format(pcm, hw.get(), SND_PCM_FORMAT_S16) < 0 ||
      a.snd_pcm_hw_params_set_channels(pcm, hw.get(), 1) < 0 ||
      a.snd_pcm_hw_params_set_rate_near(pcm, hw.get(), &rate, nullptr) < 0 ||
      a.snd_pcm_hw_params_set_buffer_time_near(pcm, hw.get(), &bufferTime, nullptr) < 0 ||
      a.snd_pcm_hw_params_set_period_time_near(pcm, hw.get(), &periodTime, nullptr) < 0 ||
      a.snd_pcm_hw_params(pcm, hw.get()) < 0 || a.snd_pcm_hw_params_get_buffer_size(hw.get(), &bufferFrames_) < 0) {
    return false;
  }
  snd_pcm_sw_params_t* rawSw = nullptr;
  if (a.snd_pcm_sw_params_malloc(&rawSw) < 0) return false;
  const std::unique_ptr<snd_pcm_sw_params_t, decltype(a.snd_pcm_sw_params_free)> sw(rawSw, a.snd_pcm_sw_params_free);
  if (a.snd_pcm_sw_params_current(pcm, sw.get()) < 0 ||
      a.snd_pcm_sw_params_set_start_threshold(pcm, sw.get(), 1) < 0 || a.snd_pcm_sw_params(pcm, sw.get()) < 0) {
    return false;
  }
  rate_ = rate;
  return rate_ != 0 && bufferFrames_ != 0;
}

bool AlsaOutput::Begin() {
  const int state = alsa_->snd_pcm_state(pcm_.get());
  if (state == SND_PCM_STATE_RUNNING || state == SND_PCM_STATE_XRUN) alsa_->snd_pcm_drop(pcm_.get());
  return alsa_->snd_pcm_prepare(pcm_.get()) >= 0;
}

// What the device has no room for is dropped: the stream follows the clock, not
// the device. After an underrun only the newest frames are written, so the delay
// stays what it was.
bool AlsaOutput::Write(std::span<const std::int16_t> frames, std::size_t keepAfterUnderrun) {
  bool recovered = false;
  while (!frames.empty()) {
    const snd_pcm_sframes_t written = alsa_->snd_pcm_writei(pcm_.get(), frames.data(), frames.size());
    if (written >= 0) {
      frames = frames.subspan(static_cast<std::size_t>(written));
      if (written == 0) return true;
      continue;
    }
    if (written == -EAGAIN) return true;
    if ((written == -EPIPE || written == -ESTRPIPE) && !recovered &&
        alsa_->snd_pcm_recover(pcm_.get(), static_cast<int>(written), 1) >= 0) {
      recovered = true;
      if (frames.size() > keepAfterUnderrun) frames = frames.last(keepAfterUnderrun);
      continue;
    }
    return false;
  }
  return true;
}

void AlsaOutput::PlayOut(std::chrono::milliseconds limit) {
  const auto deadline = SpeakerClock::now() + limit;
  while (SpeakerClock::now() < deadline && alsa_->snd_pcm_state(pcm_.get()) == SND_PCM_STATE_RUNNING) {
    snd_pcm_sframes_t delay = 0;
    if (alsa_->snd_pcm_delay(pcm_.get(), &delay) < 0 || delay <= 0) return;
    std::this_thread::sleep_for(PlayOutPoll);
  }
}

}  // namespace

std::unique_ptr<PcmOutput> OpenAlsaOutput(const char* pcmName) {
  auto alsa = LoadAlsaLibrary();
  if (!alsa) return nullptr;
  alsa->snd_lib_error_set_handler(&IgnoreAlsaError);
  snd_pcm_t* pcm = nullptr;
  // Non-blocking: a device that is busy or gone answers at once instead of
  // holding up the speaker.
  if (alsa->snd_pcm_open(&pcm, pcmName, SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0) {
    alsa->snd_config_update_free_global();
    return nullptr;
  }
  auto output = std::make_unique<AlsaOutput>(std::move(alsa), pcm);
  if (!output->Configure()) return nullptr;
  return output;
}

}  // namespace tui::platform
