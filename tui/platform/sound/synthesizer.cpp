#include "tui/platform/sound/synthesizer.h"

#include <system_error>
#include <vector>

namespace tui::platform {
namespace {

using namespace std::chrono_literals;

// How often the thread writes while a stream runs.
constexpr auto Tick = 2ms;

}  // namespace

Synthesizer::Synthesizer(OutputOpener openOutput) : openOutput_(std::move(openOutput)) {}

void Synthesizer::StartThread() {
  if (thread_.joinable() || shutDown_) return;
  try {
    thread_ = std::thread([this] { Run(); });
  } catch (const std::system_error&) {
    shutDown_ = true;  // no thread to be had: the speaker stays silent
  }
}

void Synthesizer::Tone(unsigned hertz) {
  sounding_ = hertz != 0;
  StartThread();
  Stamp(hertz);
}

// A silence before the first tone has nothing to end: it opens nothing.
void Synthesizer::Silence() {
  sounding_ = false;
  if (thread_.joinable()) Stamp(0);
}

void Synthesizer::Shutdown() {
  if (shutDown_) return;
  shutDown_ = true;
  if (!thread_.joinable()) return;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

// The stamp is taken under the lock: a change the thread has not yet collected
// is then never older than the thread's own reading of the clock.
void Synthesizer::Stamp(unsigned hertz) {
  bool wakeThread = false;
  {
    std::lock_guard lock(mutex_);
    if (stopping_ || silent_) return;
    calls_.push_back({SpeakerClock::now(), hertz});
    wakeThread = waiting_;
  }
  if (wakeThread) wake_.notify_one();
}

void Synthesizer::Run() {
  const std::unique_ptr<PcmOutput> output = openOutput_();
  if (!output) {
    std::lock_guard lock(mutex_);
    silent_ = true;
    calls_.clear();
    return;
  }
  ToneStream stream(*output);
  Play(stream);
}

void Synthesizer::Play(ToneStream& stream) {
  std::vector<StampedChange> batch;
  std::unique_lock lock(mutex_);
  for (;;) {
    if (stream.Idle()) {
      waiting_ = true;
      wake_.wait(lock, [this] { return stopping_ || !calls_.empty(); });
      waiting_ = false;
    }
    const auto now = SpeakerClock::now();
    batch.assign(calls_.begin(), calls_.end());
    calls_.clear();
    const bool stopping = stopping_;
    lock.unlock();

    for (const StampedChange& call : batch) stream.Change(call.At, call.Hertz);
    if (stopping) {
      stream.Finish(now);
      return;
    }
    stream.Advance(now);

    lock.lock();
    if (stream.Broken()) {
      silent_ = true;
      calls_.clear();
      return;
    }
    if (!stream.Idle()) wake_.wait_until(lock, now + Tick, [this] { return stopping_; });
  }
}

}  // namespace tui::platform
