#include "tui/platform/sound/speaker_device.h"

#include "tui/platform/sound/speaker_alsa.h"
#include "tui/platform/sound/synthesizer.h"

namespace tui::platform {

// Nothing of the sound system is touched until the speaker is wanted: then the
// synthesizer's thread loads ALSA and opens the user's sound card.
std::unique_ptr<SpeakerDevice> OpenSpeaker() {
  return std::make_unique<Synthesizer>([] { return OpenAlsaOutput(); });
}

}  // namespace tui::platform
