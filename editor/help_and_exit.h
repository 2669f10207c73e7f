// The help box, the three sound cues, and the exit dialog.
#pragma once

#include <cstdint>

namespace editor {

enum Cue : std::int16_t { CueRise = 1, CueFall = 2, CueClick = 3 };

// Modal; returns when the help box has been closed, with LastKey 0.
void ShowHelp();
// Plays one cue, or nothing while SoundOn is false or for an unknown number.
void PlayCue(int cue);
// True when the program is to end (after saving or not, LastKey 27); false to go on.
bool ConfirmExit();

}  // namespace editor
