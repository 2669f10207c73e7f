// The PC speaker on this host: a tone of some frequency until silenced.
// OpenSpeaker gives the sound card's synthesizer where a device opens, or a
// silent speaker where none does; nothing else changes either way.
#pragma once

#include <memory>

namespace tui::platform {

class SpeakerDevice {
 public:
  virtual ~SpeakerDevice() = default;
  virtual void Tone(unsigned hertz) = 0;  // sounds from now until the next call
  virtual void Silence() = 0;
  // Plays out what was sounded and releases the device; later calls are ignored.
  // The destructor does the same; exit paths that skip destructors call this.
  virtual void Shutdown() {}
};

class SilentSpeaker final : public SpeakerDevice {
 public:
  void Tone(unsigned) override {}
  void Silence() override {}
};

std::unique_ptr<SpeakerDevice> OpenSpeaker();

}  // namespace tui::platform
