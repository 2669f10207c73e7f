// The speaker and the timer, as the kit calls them.
#pragma once

#include <cstdint>

namespace tui {

void Sound(unsigned hertz);  // sounds until silenced
void NoSound();
void Delay(unsigned milliseconds);
// The clock Delay waits by, in milliseconds from some fixed moment: what paces a
// repeat.
std::uint64_t Milliseconds();
// Sound may follow soon: the speaker gets ready while the program waits.
void PrepareSound();

}  // namespace tui
