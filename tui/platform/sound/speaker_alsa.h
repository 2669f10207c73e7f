// The sound card as the synthesizer's output, through ALSA: mono 16-bit at about
// 48 kHz, a buffer of about 100 ms, non-blocking.
#pragma once

#include <memory>

#include "tui/platform/sound/tone_stream.h"

namespace tui::platform {

// Loads libasound and opens the named PCM ("default" is the user's sound card);
// null when either fails. ALSA's own error messages are silenced for good: on
// stderr they would land in the middle of the screen.
std::unique_ptr<PcmOutput> OpenAlsaOutput(const char* pcmName = "default");

}  // namespace tui::platform
