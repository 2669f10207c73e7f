#include "tui/platform/speaker_device.h"

namespace tui::platform {

// Until the sound card's synthesizer is built, the speaker is silent.
std::unique_ptr<SpeakerDevice> OpenSpeaker() { return std::make_unique<SilentSpeaker>(); }

}  // namespace tui::platform
