#include "editor/main_screen.h"

#include <algorithm>
#include <cstdlib>

#include "editor/commands.h"
#include "editor/directory_file.h"
#include "editor/entry_list.h"
#include "editor/help_and_exit.h"
#include "editor/order_history.h"
#include "tui/globals.h"
#include "tui/mouse.h"
#include "tui/speaker.h"

namespace editor {

std::unique_ptr<MainButtonBar> MainBar;

namespace {

using tui::Mouse;

constexpr std::uint8_t MainScreenAttr = 31;  // bright white on blue
constexpr int ScrollBarCol = 66;
constexpr int UpArrowRow = 6;
constexpr int DownArrowRow = 23;
constexpr int FirstTrackRow = 7;
constexpr int LastTrackRow = 22;
constexpr int ThumbPositions = 16;
constexpr int FirstListCol = 2;
constexpr int LastListCol = 65;
// A notch of the wheel scrolls the view this many lines.
constexpr int WheelLines = 3;
// A held arrow repeats as a held key does: the first line at once, the next after
// 300 ms, then about 30 lines a second. The release is looked for every 10 ms.
constexpr std::uint64_t FirstRepeatMs = 300;
constexpr std::uint64_t RepeatMs = 33;
constexpr std::uint64_t ReleaseCheckMs = 10;

bool IsListRow(int row) { return row >= FirstListRow && row <= ListView.VisibleRows + FirstListRow - 1; }

bool InListRegion(int row, int col) {
  return IsListRow(row) && col >= FirstListCol && col <= LastListCol;
}

bool OnScrollBar(int row, int col) { return col == ScrollBarCol && row >= UpArrowRow && row <= DownArrowRow; }

// Waits until the clock reaches Due, sleeping between looks at the buttons; true
// when a button is still held then.
bool HeldUntil(std::uint64_t due) {
  for (;;) {
    if (Mouse.ButtonsHeld() == 0) return false;
    const std::uint64_t now = tui::Milliseconds();
    if (now >= due) return true;
    tui::Delay(static_cast<unsigned>(std::min(due - now, ReleaseCheckMs)));
  }
}

// A press on an arrow: one line at once, however soon the button is let go; while
// it is held, a line after the first pause and then at the repeat pace, paced by the
// clock so that neither the drawing nor the speed of the polls sets it.
void ScrollWhileHeld(void (*scroll)()) {
  const std::uint64_t pressed = tui::Milliseconds();
  scroll();
  std::uint64_t due = pressed + FirstRepeatMs;
  while (HeldUntil(due)) {
    scroll();
    // A line that took longer than the pace to draw does not make the next come
    // sooner: the pace never runs ahead to catch up.
    due = std::max(due + RepeatMs, tui::Milliseconds());
  }
}

// Each notch over the list or its scroll bar scrolls the view three lines, as three
// Ctrl+PgDn or Ctrl+PgUp do; anywhere else the wheel does nothing.
void ScrollByWheel(int notches, int row, int col) {
  if (!InListRegion(row, col) && !OnScrollBar(row, col)) return;
  for (int i = 0; i < std::abs(notches) * WheelLines; ++i) {
    if (notches > 0) ScrollViewDown();
    else ScrollViewUp();
  }
}

int EntryOnRow(int row) { return row - FirstListRow + ListView.TopLine; }

void SetCursor(int n) { ListView.CursorLine = static_cast<std::int16_t>(n); }

// The thumb position a pointer row stands for: rows beyond the track count as its ends.
int ThumbPositionForRow(int row) {
  if (row > LastTrackRow) return ThumbPositions;
  if (row < FirstTrackRow) return 1;
  return row - (FirstTrackRow - 1);
}

// The entry a thumb position selects: the ends select the first and the last entry,
// and every position between lands at or near the first entry of that position.
int EntryForThumbPosition(int v) {
  const int count = Directory.Count;
  if (v == 1) return 1;
  if (v == ThumbPositions) return count;
  return tui::RealToInt(static_cast<double>(v) / ThumbPositions * (count - 1) + 2);
}

}  // namespace

tui::Text SoundLabel() { return tui::Text(" ~Sound ") + (tui::SoundOn ? "Off" : "On ") + " "; }

void BuildMainBar() {
  MainBar = std::make_unique<MainButtonBar>();
  MainBar->AddButton(5, 68, "  ~Up/Down  ");
  MainBar->AddButton(9, 68, "    ~Name   ");
  MainBar->AddButton(11, 68, "  ~Last On  ");
  MainBar->AddButton(13, 68, "   ~Times   ");
  MainBar->AddButton(17, 68, SoundLabel());
  MainBar->AddButton(21, 68, "    E~xit   ");
  MainBar->Current->Select();
}

tui::KeyCode KeyForButton(int n) {
  switch (n) {
    case UpDownButton: return tui::CharKey(13);
    case NameButton: return tui::ExtendedKey(tui::scan::F5);
    case LastOnButton: return tui::ExtendedKey(tui::scan::F6);
    case TimesButton: return tui::ExtendedKey(tui::scan::F7);
    case SoundButton: return tui::ExtendedKey(tui::scan::F2);
    case ExitButton: return tui::CharKey(27);
    default: return MainBar ? MainBar->Key : tui::KeyCode{};
  }
}

void RunMainLoop() {
  do {
    MainBar->Run();
    DispatchKey(KeyForButton(MainBar->Result));
  } while (tui::LastKey != 27);
}

void MainButtonBar::Run() {
  // The buttons' shadows and blanked cells take the main screen's blue background.
  tui::CurrentAttr = MainScreenAttr;
  Result = 0;
  tui::ReadKeyCode(Key);
  // Only an Esc read now leaves 27 in LastKey, on every way out of this pass: the
  // main loop ends on it, so an Esc dropped as typed ahead (with a press, a drag or
  // the wheel after it) or an extended key with scan code 27 (Alt+]) must not end
  // the program without the exit dialog.
  const bool escRead = Key == tui::CharKey(27);
  if (tui::LastKey == 27 && !escRead) tui::LastKey = 0;
  if (!Mouse.ButtonDown && Key.empty()) {
    // The wheel: neither a key nor a press, for the list alone.
    ScrollByWheel(Mouse.Wheel, Mouse.Row, Mouse.Column);
    return;
  }
  if (!Mouse.ButtonDown) {
    // Up and Down stay list commands; only these move the selection.
    if (Key == "\t" || Key == tui::ExtendedKey(tui::scan::Right)) SelectNext();
    if (Key == tui::ExtendedKey(tui::scan::ShiftTab) || Key == tui::ExtendedKey(tui::scan::Left))
      SelectPrev();
  }
  if (escRead) return;  // Esc goes to the dispatcher as it is
  HandleEvent(Key);
}

bool MainButtonBar::HandleEvent(tui::KeyCode& key) {
  if (!Mouse.ButtonDown) {
    // The key itself stays in Key for the dispatcher; only a hot letter or Space
    // chooses a button.
    tui::KeyCode c = key;
    FindHotKey(c);
    if (c == " " && Current != nullptr) {
      const std::int16_t n = NumberOf(Current);
      Current->Flash();
      Result = n;
    }
    return true;
  }

  Key.clear();
  // Whether the pointer's place is where the button was let go (after a button's
  // click tracking or a list drag) rather than where it was pressed.
  bool released = false;
  std::int16_t n = 1;
  for (tui::Button* b = First; b != nullptr; b = b->Next, ++n) {
    if (!b->HitTest()) continue;
    if (Current != nullptr) Current->Unselect();
    b->Select();
    if (b->TrackClick()) Result = n;
    Current = b;
    released = true;
    break;
  }
  // A press on a button released elsewhere counts where it was released.
  if (Result == 0 && InListRegion(Mouse.Row, Mouse.Column)) {
    DragListEntry();
    released = true;
  }

  const int row = Mouse.Row;
  const int col = Mouse.Column;
  if (row == DownArrowRow && col == ScrollBarCol) {
    // An arrow scrolls while it is held: a release over it is no press on it.
    if (!released) ScrollWhileHeld(ScrollViewDown);
  } else if (row == UpArrowRow && col == ScrollBarCol) {
    if (!released) ScrollWhileHeld(ScrollViewUp);
  } else if (row == 1 && col == 1) {
    Key = tui::ExtendedKey(tui::scan::F1);  // the title symbol: the help, after the release
  } else if (row >= FirstTrackRow && row <= LastTrackRow && col == ScrollBarCol) {
    const int thumb = ScrollBarPos(ListView.CursorLine);
    const int place = row - (FirstTrackRow - 1);
    if (place == thumb) {
      DragThumb();
    } else if (place > thumb) {
      PageDown();
    } else {
      PageUp();
    }
  }
  Mouse.WaitRelease();
  return true;
}

// A press on a list line picks its entry up; while the button is held only the
// pointer's row counts, and the release drops the entry where it is.
void MainButtonBar::DragListEntry() {
  int heldRow = Mouse.Row;
  // An entry carried from the keyboard stays where it is, dropped without a cue.
  if (ListView.Carrying) NoteCarryEnded();
  DrawEntryLine(ListAttr, ListView.CursorLine);
  SetCursor(EntryOnRow(heldRow));
  NoteCarryBegun();
  DrawEntryLine(CarryAttr, ListView.CursorLine);
  PlayCue(CueRise);
  ListView.Carrying = true;
  ListView.HighlightAttr = CarryAttr;

  while (Mouse.ButtonsHeld() != 0) {
    Mouse.Poll();
    if (Mouse.Row == heldRow && IsListRow(heldRow)) continue;
    heldRow = Mouse.Row;
    if (IsListRow(heldRow) && EntryOnRow(heldRow) != ListView.CursorLine) {
      const int old = ListView.CursorLine;
      SetCursor(EntryOnRow(heldRow));
      DrawEntryLine(ListAttr, static_cast<std::int16_t>(old));
      MoveEntry(old, ListView.CursorLine);
      DrawPage(ListView.TopLine);
      DrawEntryLine(CarryAttr, ListView.CursorLine);
      PlayCue(CueClick);
    } else if (heldRow < FirstListRow) {
      // Above or below the list the entry goes one line per poll, scrolling the list.
      if (ListView.CursorLine > 1) StepUp();
    } else if (heldRow > ListView.VisibleRows + FirstListRow - 1) {
      if (ListView.CursorLine < Directory.Count) StepDown();
    }
  }

  PlayCue(CueFall);
  NoteCarryEnded();
  DrawEntryLine(BarAttr, ListView.CursorLine);
  Key = tui::KeyCode(1, '\0');  // matches no command
  ListView.Carrying = false;
  ListView.HighlightAttr = BarAttr;
}

// A press on the thumb: only the thumb follows the pointer; the cursor goes to the
// entry of the thumb's last place, and the list is redrawn once, after the release.
void MainButtonBar::DragThumb() {
  const int start = ListView.CursorLine;
  int shown = ScrollBarPos(ListView.CursorLine);
  PlayCue(CueRise);
  do {
    Mouse.Poll();
    const int v = ThumbPositionForRow(Mouse.Row);
    int line = EntryForThumbPosition(v);
    if (v != shown) {
      DrawScrollBar(v);
      shown = v;
    }
    if (line > Directory.Count) line = Directory.Count;
    SetCursor(line);
  } while (Mouse.ButtonsHeld() != 0);
  PlayCue(CueFall);
  GoToLine(ListView.CursorLine);
  if (ListView.Carrying) MoveEntry(start, ListView.CursorLine);
  RedrawPageAndCursor();
}

}  // namespace editor
