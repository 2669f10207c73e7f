// The PC speaker on this host: a tone of some frequency until silenced.
// OpenSpeaker gives the sound card's synthesizer, which opens its device when the
// speaker is first wanted and stays silent where none opens; nothing else about
// the program changes either way.
#pragma once

#include <memory>

namespace tui::platform {

class SpeakerDevice {
 public:
  virtual ~SpeakerDevice() = default;
  // Sound may be asked for soon: the device gets ready without the caller waiting
  // for it.
  virtual void Prepare() {}
  virtual void Tone(unsigned hertz) = 0;  // sounds from now until the next call
  virtual void Silence() = 0;
  // Whether a tone sounds now, as the calls asked: the last was a Tone.
  virtual bool Sounding() const = 0;
  // Plays out what was sounded and releases the device; later calls are ignored.
  // The destructor does the same; exit paths that skip destructors call this.
  virtual void Shutdown() {}
};

std::unique_ptr<SpeakerDevice> OpenSpeaker();

}  // namespace tui::platform
