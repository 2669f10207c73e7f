#include "tui/platform/terminal/frame_pacer.h"

namespace tui::platform {

bool FramePacer::DrawnSinceLastQuery(const CellBuffer& cells) {
  if (seen_ == cells.Cells()) return false;
  seen_ = cells.Cells();
  return true;
}

std::optional<FramePacer::Clock::time_point> FramePacer::WaitUntil(bool pending, bool drawing, bool held,
                                                                   Clock::time_point now) {
  if (pending || drawing) {
    quietHold_ = false;
    return NextFrame(now);
  }
  if (!held) return std::nullopt;
  if (quietHold_) return std::nullopt;
  quietHold_ = true;
  return NextFrame(now);
}

}  // namespace tui::platform
