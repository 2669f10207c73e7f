#include "tui/platform/speaker_device.h"

#include "tui/platform/speaker_alsa.h"

namespace tui::platform {

// The sound card's synthesizer where one opens; otherwise the speaker is silent
// and nothing else about the program changes.
std::unique_ptr<SpeakerDevice> OpenSpeaker() {
  if (auto synthesizer = OpenAlsaSpeaker()) return synthesizer;
  return std::make_unique<SilentSpeaker>();
}

}  // namespace tui::platform
