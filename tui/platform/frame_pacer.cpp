#include "tui/platform/frame_pacer.h"

namespace tui::platform {

bool FramePacer::DrawnSinceLastQuery(const CellBuffer& cells) {
  if (seen_ == cells.Cells()) return false;
  seen_ = cells.Cells();
  return true;
}

std::optional<FramePacer::Clock::time_point> FramePacer::NextFrame(bool pending, bool drawing,
                                                                   Clock::time_point now) const {
  if (!pending && !drawing) return std::nullopt;
  if (!Due(now)) return *lastFrame_ + Interval;
  // A frame the clock would let out already: the next one after this moment.
  return now + Interval;
}

}  // namespace tui::platform
