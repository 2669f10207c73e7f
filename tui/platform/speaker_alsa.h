// The PC speaker as a square-wave synthesizer on the sound card, through ALSA.
//
// Every Tone and Silence is stamped with the monotonic clock and rendered into
// the PCM stream at that moment plus SpeakerLatency, so a run of 1 ms tones
// keeps its pitches and lengths exactly, however the device buffers. A thread
// of its own paces the stream by the clock (a device that never blocks still
// gets its frames in real time) and stops writing after a while of silence.
#pragma once

#include <chrono>
#include <memory>

#include "tui/platform/speaker_device.h"

namespace tui::platform {

// Delay from a call to its sound entering the stream. Long enough for the
// thread to be woken late without a tone arriving after its frames are gone.
inline constexpr std::chrono::milliseconds SpeakerLatency{25};

// The synthesizer on the named PCM ("default" is the user's sound card), or null
// when it does not open. ALSA's own error messages are silenced for good: on
// stderr they would land in the middle of the screen.
std::unique_ptr<SpeakerDevice> OpenAlsaSpeaker(const char* pcmName = "default");

}  // namespace tui::platform
