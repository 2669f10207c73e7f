/*
 * Forwards each sound and timer call to the platform host, looked up anew every time; no state is
 * kept here.
 */
#include "tui/speaker.h"

#include "tui/platform/platform.h"

namespace tui {

void Sound(unsigned hertz) { platform::Host().Sound(hertz); }
void NoSound() { platform::Host().NoSound(); }
void Delay(unsigned milliseconds) { platform::Host().Delay(milliseconds); }
std::uint64_t Milliseconds() { return platform::Host().Milliseconds(); }
void PrepareSound() { platform::Host().PrepareSound(); }

}  // namespace tui
