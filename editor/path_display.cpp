// The path line's conversion from the host's UTF-8 text to code page 437 cells.
#include "editor/entry_list.h"
#include "tui/host.h"

namespace editor {

std::string PathForDisplay(std::string_view hostPath) {
  // Each character shows as its CP437 glyph; one without a glyph, a control
  // character or a malformed byte shows as "?", so no byte of a path can reach the
  // terminal as a control sequence.
  return tui::Cp437FromHostText(hostPath, '?');
}

}  // namespace editor
