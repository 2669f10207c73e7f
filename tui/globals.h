// The kit's global state, in one place: the console's current attribute, the sound
// and redraw flags, the last key read and the snapshot stack. The single Mouse
// object lives in mouse.h. StartKit gives them all their first values.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "tui/platform/screen_cell.h"

namespace tui {

using platform::ScreenCell;

// One saved screen; the stack links each snapshot to the one saved before it.
struct Snapshot {
  std::uint8_t Width = platform::ScreenCols;
  std::uint8_t Height = platform::ScreenRows;
  std::array<ScreenCell, platform::ScreenCellCount> Cells{};
  std::unique_ptr<Snapshot> Next;
};

// The console's current text attribute: the clear-screen fill, and where markup starts.
extern std::uint8_t CurrentAttr;
// Sound cues and box tones are wanted.
extern bool SoundOn;
// The list view is drawing lines as a batch; the scroll bar waits.
extern bool RedrawBusy;
// The last byte read from the keyboard; 27 ends every modal loop.
extern std::uint8_t LastKey;
// Fixed at start: the display was monochrome; the snow guard is nothing on this host.
extern bool Monochrome;
extern bool SnowGuard;
// The newest snapshot, or null.
extern std::unique_ptr<Snapshot> SnapshotStack;

}  // namespace tui
