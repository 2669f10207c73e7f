#include "tui/platform/speaker_alsa.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "tui/platform/square_wave.h"

namespace tui::platform {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr unsigned WantedRate = 48000;
// How far ahead of the clock the stream is kept: the device's cushion against a
// late wake-up. Less than SpeakerLatency, so no stamped change is ever rendered
// after its frame.
constexpr auto Lead = 15ms;
constexpr auto Tick = 2ms;
// After this long without a tone the thread stops writing and sleeps.
constexpr auto IdleAfter = 250ms;
// A wake-up later than this (a stalled device, a suspended machine) skips the
// past instead of rendering it all at once.
constexpr auto CatchUpLimit = 1s;
// The longest the exit waits for the device to play what it holds.
constexpr auto PlayoutLimit = 300ms;
constexpr unsigned BufferMicroseconds = 100000;
constexpr unsigned PeriodMicroseconds = 5000;

static_assert(Lead < SpeakerLatency);

void IgnoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

// The program holds one device at most; once it is closed, ALSA's cached copy of
// its configuration files is of no further use and is freed with it.
struct PcmCloser {
  void operator()(snd_pcm_t* pcm) const {
    snd_pcm_close(pcm);
    snd_config_update_free_global();
  }
};
using PcmHandle = std::unique_ptr<snd_pcm_t, PcmCloser>;

std::uint64_t FramesIn(Clock::duration span, unsigned rate) {
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(span).count();
  if (ns <= 0) return 0;
  const auto whole = static_cast<std::uint64_t>(ns / 1'000'000'000);
  const auto part = static_cast<std::uint64_t>(ns % 1'000'000'000);
  return whole * rate + part * rate / 1'000'000'000;
}

// Mono 16-bit at about WantedRate, a buffer of about 100 ms, started by the first
// frame written. Gives the rate the device took, or 0 when it refuses.
unsigned Configure(snd_pcm_t* pcm, snd_pcm_uframes_t& bufferFrames) {
  snd_pcm_hw_params_t* hw = nullptr;
  snd_pcm_hw_params_alloca(&hw);
  unsigned rate = WantedRate;
  unsigned bufferTime = BufferMicroseconds;
  unsigned periodTime = PeriodMicroseconds;
  if (snd_pcm_hw_params_any(pcm, hw) < 0 ||
      snd_pcm_hw_params_set_access(pcm, hw, SND_PCM_ACCESS_RW_INTERLEAVED) < 0 ||
      snd_pcm_hw_params_set_format(pcm, hw, SND_PCM_FORMAT_S16) < 0 ||
      snd_pcm_hw_params_set_channels(pcm, hw, 1) < 0 ||
      snd_pcm_hw_params_set_rate_near(pcm, hw, &rate, nullptr) < 0 ||
      snd_pcm_hw_params_set_buffer_time_near(pcm, hw, &bufferTime, nullptr) < 0 ||
      snd_pcm_hw_params_set_period_time_near(pcm, hw, &periodTime, nullptr) < 0 ||
      snd_pcm_hw_params(pcm, hw) < 0 ||
      snd_pcm_hw_params_get_buffer_size(hw, &bufferFrames) < 0) {
    return 0;
  }
  snd_pcm_sw_params_t* sw = nullptr;
  snd_pcm_sw_params_alloca(&sw);
  if (snd_pcm_sw_params_current(pcm, sw) < 0 ||
      snd_pcm_sw_params_set_start_threshold(pcm, sw, 1) < 0 || snd_pcm_sw_params(pcm, sw) < 0) {
    return 0;
  }
  return rate;
}

class AlsaSpeaker final : public SpeakerDevice {
 public:
  AlsaSpeaker(PcmHandle pcm, unsigned rate, snd_pcm_uframes_t bufferFrames)
      : pcm_(std::move(pcm)),
        rate_(rate),
        bufferFrames_(bufferFrames),
        latencyFrames_(FramesIn(SpeakerLatency, rate)),
        leadFrames_(FramesIn(Lead, rate)),
        idleFrames_(FramesIn(IdleAfter, rate)),
        catchUpFrames_(FramesIn(CatchUpLimit, rate)),
        wave_(rate),
        thread_([this] { Run(); }) {}

  ~AlsaSpeaker() override { Shutdown(); }

  void Tone(unsigned hertz) override { Stamp(hertz); }
  void Silence() override { Stamp(0); }

  void Shutdown() override {
    std::call_once(shutdownOnce_, [this] {
      {
        std::lock_guard lock(mutex_);
        stopping_ = true;
      }
      wake_.notify_all();
      thread_.join();
      pcm_.reset();
    });
  }

 private:
  struct StampedChange {
    Clock::time_point At;
    unsigned Hertz;
  };

  // The stamp is taken under the lock: a change the thread has not yet collected
  // is then never older than the thread's own reading of the clock.
  void Stamp(unsigned hertz) {
    bool wakeThread = false;
    {
      std::lock_guard lock(mutex_);
      if (stopping_ || broken_) return;
      calls_.push_back({Clock::now(), hertz});
      wakeThread = idle_;
    }
    if (wakeThread) wake_.notify_one();
  }

  void Run();
  bool Restart();
  void RenderAndWrite(std::uint64_t end);
  void Write(std::span<const std::int16_t> frames);
  void Flush(Clock::time_point now);
  void WaitForPlayout();

  std::uint64_t FrameAt(Clock::time_point t) const { return FramesIn(t - origin_, rate_); }

  PcmHandle pcm_;
  const unsigned rate_;
  const snd_pcm_uframes_t bufferFrames_;
  const std::uint64_t latencyFrames_;
  const std::uint64_t leadFrames_;
  const std::uint64_t idleFrames_;
  const std::uint64_t catchUpFrames_;

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<StampedChange> calls_;  // guarded by mutex_
  bool stopping_ = false;            // guarded by mutex_
  bool broken_ = false;              // guarded by mutex_
  bool idle_ = true;                 // guarded by mutex_

  // The thread's own: the stream's frame 0 on the clock, the wave, scratch space.
  Clock::time_point origin_;
  SquareWave wave_;
  unsigned lastHertz_ = 0;            // the last change handed to the wave
  std::uint64_t lastAudibleEnd_ = 0;  // the frame after the last one that sounded
  std::vector<std::int16_t> block_;

  std::once_flag shutdownOnce_;
  std::thread thread_;  // last: starts once everything above exists
};

void AlsaSpeaker::Run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    if (idle_) {
      wake_.wait(lock, [this] { return stopping_ || !calls_.empty(); });
      if (calls_.empty()) return;  // stopping with nothing to play
      origin_ = calls_.front().At;
      idle_ = false;
      if (!Restart()) {
        broken_ = true;
        calls_.clear();
        return;
      }
    }
    const auto now = Clock::now();
    for (const StampedChange& call : calls_) {
      wave_.Schedule({FrameAt(call.At) + latencyFrames_, call.Hertz});
      lastHertz_ = call.Hertz;
    }
    calls_.clear();
    const bool stopping = stopping_;
    lock.unlock();

    if (stopping) {
      Flush(now);
      return;
    }
    const std::uint64_t target = FrameAt(now) + leadFrames_;
    if (target > wave_.Position() + catchUpFrames_)
      wave_.Skip(target - catchUpFrames_ - wave_.Position());
    RenderAndWrite(target);

    lock.lock();
    if (broken_) return;
    const bool quiet = !wave_.Sounding() && !wave_.ChangesPending() &&
                       wave_.Position() >= wave_.LastChangeFrame() + idleFrames_;
    if (quiet && calls_.empty() && !stopping_) {
      // Everything audible has long been played; what the device holds is silence.
      snd_pcm_drop(pcm_.get());
      idle_ = true;
      continue;
    }
    wake_.wait_until(lock, now + Tick, [this] { return stopping_; });
  }
}

bool AlsaSpeaker::Restart() {
  wave_.Restart();
  lastHertz_ = 0;
  lastAudibleEnd_ = 0;
  const int state = snd_pcm_state(pcm_.get());
  if (state == SND_PCM_STATE_RUNNING || state == SND_PCM_STATE_XRUN) snd_pcm_drop(pcm_.get());
  return snd_pcm_prepare(pcm_.get()) >= 0;
}

void AlsaSpeaker::RenderAndWrite(std::uint64_t end) {
  if (end <= wave_.Position()) return;
  block_.resize(end - wave_.Position());
  wave_.Render(block_);
  if (std::any_of(block_.begin(), block_.end(), [](std::int16_t s) { return s != 0; }))
    lastAudibleEnd_ = end;
  Write(block_);
}

// Hands frames to the device. What it has no room for is dropped: the stream
// follows the clock, not the device. After an underrun only the newest Lead of
// the frames is written, so the delay stays what it was.
void AlsaSpeaker::Write(std::span<const std::int16_t> frames) {
  bool recovered = false;
  while (!frames.empty()) {
    const snd_pcm_sframes_t written = snd_pcm_writei(pcm_.get(), frames.data(), frames.size());
    if (written >= 0) {
      frames = frames.subspan(static_cast<std::size_t>(written));
      if (written == 0) return;
      continue;
    }
    if (written == -EAGAIN) return;
    if ((written == -EPIPE || written == -ESTRPIPE) && !recovered &&
        snd_pcm_recover(pcm_.get(), static_cast<int>(written), 1) >= 0) {
      recovered = true;
      if (frames.size() > leadFrames_) frames = frames.last(leadFrames_);
      continue;
    }
    std::lock_guard lock(mutex_);
    broken_ = true;
    return;
  }
}

// The way out: what was sounded up to the shutdown is rendered at once, so a
// cue that ended just before is heard to its end, then the device plays it out.
void AlsaSpeaker::Flush(Clock::time_point now) {
  // A tone still on sounds until the moment of the shutdown; after a silence
  // the stream ends at that silence.
  const std::uint64_t end = lastHertz_ != 0 ? FrameAt(now) + latencyFrames_
                                             : std::max(wave_.Position(), wave_.LastChangeFrame());
  RenderAndWrite(end);
  if (wave_.Position() < lastAudibleEnd_ + bufferFrames_) WaitForPlayout();
}

void AlsaSpeaker::WaitForPlayout() {
  const auto deadline = Clock::now() + PlayoutLimit;
  while (Clock::now() < deadline && snd_pcm_state(pcm_.get()) == SND_PCM_STATE_RUNNING) {
    snd_pcm_sframes_t delay = 0;
    if (snd_pcm_delay(pcm_.get(), &delay) < 0 || delay <= 0) return;
    std::this_thread::sleep_for(Tick);
  }
}

}  // namespace

std::unique_ptr<SpeakerDevice> OpenAlsaSpeaker(const char* pcmName) {
  snd_lib_error_set_handler(&IgnoreAlsaError);
  snd_pcm_t* raw = nullptr;
  // Non-blocking: a device that is busy or gone answers at once instead of
  // holding up the program.
  if (snd_pcm_open(&raw, pcmName, SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0) {
    snd_config_update_free_global();
    return nullptr;
  }
  PcmHandle pcm(raw);
  snd_pcm_uframes_t bufferFrames = 0;
  const unsigned rate = Configure(pcm.get(), bufferFrames);
  if (rate == 0 || bufferFrames == 0) return nullptr;
  try {
    return std::make_unique<AlsaSpeaker>(std::move(pcm), rate, bufferFrames);
  } catch (const std::system_error&) {
    return nullptr;  // no thread to be had: the speaker stays silent
  }
}

}  // namespace tui::platform
