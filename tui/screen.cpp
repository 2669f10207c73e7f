/*
 * Draws by reading and writing the cells of the host's screen buffer, which every drawing routine
 * here reaches through Cells(). Rectangles are walked row by row and turned into linear indexes,
 * while cursor shape and position go to the host directly. Whole-screen snapshots form a linked
 * stack: PushScreen saves onto a new top, and PopScreen restores that top and drops it. StartKit
 * empties the stack, so it has to run before the first push.
 */
#include "tui/screen.h"

#include "tui/mouse.h"
#include "tui/platform/platform.h"
#include "tui/speaker.h"

namespace tui {

namespace {

platform::CellBuffer& Cells() { return platform::Host().Screen(); }

// The cell at linear index Index, as the rectangle operations walk the screen: a
// rectangle that reaches past column 80 runs on into the next row.
void SetAttrAt(platform::CellBuffer& cells, int index, std::uint8_t attr) {
  // Read, change and put back, so that the character survives the new attribute.
  ScreenCell cell = cells.Get(index);
  cell.Attr = attr;
  cells.Set(index, cell);
}

}  // namespace

void WriteAt(int row, int col, std::uint8_t attr, std::string_view text) {
  // The text never wraps: it stops after column 80, and a part left of column 1
  // (a centred text wider than the screen) is not written either.
  if (row < 1 || row > platform::ScreenRows) return;
  auto& cells = Cells();
  const int start = platform::CellBuffer::Index(row, 1);
  for (std::size_t k = 0; k < text.size(); ++k) {
    const int column = col + static_cast<int>(k);
    if (column > platform::ScreenCols) break;
    // Skipped characters still use up their columns: "HELLO" at column -2 loses three letters and
    // shows "LO" in columns 1 and 2.
    if (column < 1) continue;
    cells.Set(start + column - 1, ScreenCell{static_cast<std::uint8_t>(text[k]), attr});
  }
}

void FillAttr(int row, int col, int height, int width, std::uint8_t attr) {
  auto& cells = Cells();
  for (int r = 0; r < height; ++r) {
    // Only the row's first cell is converted, and the columns are then counted on linearly. A
    // height or width of zero or less writes nothing.
    const int start = platform::CellBuffer::Index(row + r, col);
    for (int c = 0; c < width; ++c) SetAttrAt(cells, start + c, attr);
  }
}

void FillCells(int row, int col, int height, int width, std::uint8_t attr, std::uint8_t ch) {
  auto& cells = Cells();
  for (int r = 0; r < height; ++r) {
    const int start = platform::CellBuffer::Index(row + r, col);
    for (int c = 0; c < width; ++c) cells.Set(start + c, ScreenCell{ch, attr});
  }
}

void CentreWrite(int row, int left, int right, std::uint8_t attr, std::string_view text) {
  if (text.empty()) return;
  const int len = static_cast<int>(text.size());
  // For columns 1 to 80 and 5 characters, (1 + 80 + 1 - 5) / 2 gives column 38, leaving 37 blanks
  // before the text and 38 after it.
  WriteAt(row, (left + right + 1 - len) / 2, attr, text);
}

void ScrollRegion(int top, int left, int height, int width, int lines, bool down,
                  std::uint8_t attr) {
  if (height <= 0 || width <= 0) return;
  auto& cells = Cells();
  const ScreenCell blank{' ', attr};
  // Lines 0, or more lines than the rectangle holds, blanks the whole rectangle.
  const int shift = (lines <= 0 || lines >= height) ? height : lines;
  auto copyRow = [&](int from, int to) {
    for (int c = 0; c < width; ++c) cells.Set(platform::CellBuffer::Index(to, left + c),
                                              cells.Get(platform::CellBuffer::Index(from, left + c)));
  };
  auto blankRow = [&](int row) {
    for (int c = 0; c < width; ++c) cells.Set(platform::CellBuffer::Index(row, left + c), blank);
  };
  const int bottom = top + height - 1;
  if (!down) {
    // Copies from the top down, so each row is read before it is overwritten. With top 5, height
    // 10 and 3 lines, rows 8 to 14 move to 5 to 11, then 12 to 14 are blanked. A shift equal to
    // the height copies nothing.
    for (int r = top; r + shift <= bottom; ++r) copyRow(r + shift, r);
    for (int r = bottom - shift + 1; r <= bottom; ++r) blankRow(r);
  } else {
    // Scrolling down needs the opposite order, from the bottom up, for the same reason.
    for (int r = bottom; r - shift >= top; --r) copyRow(r - shift, r);
    for (int r = top; r < top + shift; ++r) blankRow(r);
  }
}

void HideCursor() { platform::Host().SetCursorShape(20, 0); }
void ShowCursor() { platform::Host().SetCursorShape(6, 7); }

void ClearScreen() {
  Cells().Cells().fill(ScreenCell{' ', CurrentAttr});
  platform::Host().PlaceCursor(1, 1);
}

void GotoRowCol(int row, int col) { platform::Host().PlaceCursor(row, col); }

namespace {

// The rectangle is the whole screen, as it always is for the snapshot stack: one copy.
bool WholeScreen(int row, int col, int height, int width) {
  return row == 1 && col == 1 && height == platform::ScreenRows && width == platform::ScreenCols;
}

}  // namespace

void SaveRegion(int row, int col, int height, int width, Snapshot& snapshot) {
  snapshot.Width = platform::ScreenCols;
  snapshot.Height = platform::ScreenRows;
  if (WholeScreen(row, col, height, width)) {
    snapshot.Cells = Cells().Cells();
    return;
  }
  const auto& cells = Cells();
  for (int r = 0; r < height; ++r) {
    for (int c = 0; c < width; ++c) {
      const int index = platform::CellBuffer::Index(row + r, col + c);
      // Cells outside the screen are skipped. The others keep their screen index in the snapshot,
      // so a restore must name a rectangle that was saved.
      if (index >= 0 && index < platform::ScreenCellCount)
        snapshot.Cells[static_cast<std::size_t>(index)] = cells.Get(index);
    }
  }
}

void RestoreRegion(int row, int col, int height, int width, const Snapshot& snapshot) {
  if (WholeScreen(row, col, height, width)) {
    Cells().Cells() = snapshot.Cells;
    return;
  }
  auto& cells = Cells();
  for (int r = 0; r < height; ++r) {
    for (int c = 0; c < width; ++c) {
      const int index = platform::CellBuffer::Index(row + r, col + c);
      if (index >= 0 && index < platform::ScreenCellCount)
        cells.Set(index, snapshot.Cells[static_cast<std::size_t>(index)]);
    }
  }
}

void PushScreen() {
  auto snapshot = std::make_unique<Snapshot>();
  // The old stack is handed to the new entry before that entry becomes the top, so no earlier
  // snapshot is lost.
  snapshot->Next = std::move(SnapshotStack);
  SnapshotStack = std::move(snapshot);
  Mouse.Hide();
  SaveRegion(1, 1, platform::ScreenRows, platform::ScreenCols, *SnapshotStack);
  Mouse.Show();
}

void PopScreen() {
  if (!SnapshotStack) return;
  Mouse.Hide();
  RestoreRegion(1, 1, platform::ScreenRows, platform::ScreenCols, *SnapshotStack);
  Mouse.Show();
  // The move takes Next out of the old top before destroying it, so the snapshots below survive.
  SnapshotStack = std::move(SnapshotStack->Next);
}

void DetectVideo() {
  auto& host = platform::Host();
  Monochrome = host.VideoMode() == platform::VideoModeMonochrome;
  // Reading and writing cells cannot disturb a terminal's display: no retrace waits.
  SnowGuard = false;
}

void StartKit() {
  NoSound();
  CurrentAttr = 7;
  LastKey = 0;
  Mouse.Init(false);
  // Drops all saved screens without restoring them.
  SnapshotStack.reset();
  SoundOn = true;
  RedrawBusy = false;
}

ScreenCell CellAt(int row, int col) { return Cells().Get(platform::CellBuffer::Index(row, col)); }

}  // namespace tui
