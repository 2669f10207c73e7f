/*
 * Gives the kit's shared variables their single definitions and static starting values.
 */
#include "tui/globals.h"

namespace tui {

std::uint8_t CurrentAttr = 7;
bool SoundOn = true;
bool RedrawBusy = false;
std::uint8_t LastKey = 0;
bool Monochrome = false;
bool SnowGuard = false;
std::unique_ptr<Snapshot> SnapshotStack;

}  // namespace tui
