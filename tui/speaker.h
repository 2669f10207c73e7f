// The speaker and the timer, as the kit calls them.
#pragma once

namespace tui {

void Sound(unsigned hertz);  // sounds until silenced
void NoSound();
void Delay(unsigned milliseconds);
// Sound may follow soon: the speaker gets ready while the program waits.
void PrepareSound();

}  // namespace tui
