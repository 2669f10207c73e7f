#include "editor/commands.h"

#include <utility>

#include "editor/directory_file.h"
#include "editor/entry_list.h"
#include "editor/find.h"
#include "editor/help_and_exit.h"
#include "editor/main_screen.h"
#include "editor/order_history.h"
#include "tui/globals.h"
#include "tui/text.h"

namespace editor {

namespace {

using tui::ExtendedKey;

// Control keys as one-character KeyCodes: Backspace (also Ctrl+H), Ctrl+F, Ctrl+Y.
constexpr std::uint8_t BackspaceKey = 8, CtrlF = 6, CtrlY = 25;

// The cursor and page fields are 16-bit; every value stored here lies in 1..Count.
void SetCursor(int n) { ListView.CursorLine = static_cast<std::int16_t>(n); }
void SetTop(int n) { ListView.TopLine = static_cast<std::int16_t>(n); }

int Count() { return Directory.Count; }
int LastRowOfPage() { return ListView.TopLine + ListView.VisibleRows - 1; }

// The last step of every command: the cursor line in its highlight, which also puts
// the scroll bar's thumb on the cursor's entry.
void DrawCursorLine() {
  DrawEntryLine(static_cast<std::uint8_t>(ListView.HighlightAttr), ListView.CursorLine);
}

// Home and End: the cursor, and a carried entry with it, to a row of the same page.
void ToRowOfPage(int target) {
  PlayCue(CueClick);
  DrawEntryLine(ListAttr, ListView.CursorLine);
  if (ListView.Carrying) MoveEntry(ListView.CursorLine, target);
  SetCursor(target);
  RedrawPageAndCursor();
}

// The navigation keys in the order the dispatcher tries them; each compares the
// whole KeyCode, so "2" and NUL 80 both step down but "22" would not.
struct NavigationKey {
  std::uint8_t Scan;
  char Digit;  // the numeric keypad's digit with Num Lock on, or 0
  void (*Command)();
};

constexpr NavigationKey NavigationKeys[] = {
    {tui::scan::Down, '2', StepDown},       {tui::scan::Up, '8', StepUp},
    {tui::scan::PgUp, '9', PageUp},         {tui::scan::PgDn, '3', PageDown},
    {tui::scan::CtrlPgDn, 0, ScrollViewDown}, {tui::scan::CtrlPgUp, 0, ScrollViewUp},
    {tui::scan::Home, '7', ToTopOfPage},    {tui::scan::End, '1', ToBottomOfPage},
    {tui::scan::CtrlHome, 0, ToFirstEntry}, {tui::scan::CtrlEnd, 0, ToLastEntry},
};

}  // namespace

void RedrawPageAndCursor() {
  DrawPage(ListView.TopLine);
  DrawCursorLine();
}

void DispatchKey(const tui::KeyCode& key) {
  // A mouse event that the main screen has already handled.
  if (key.empty()) return;
  const char first = key[0];
  if (first == 27 || first == 'Q' || first == 'q') {
    if (ConfirmExit()) return;
  }
  // Enter only: a lone Space is blank and was a button press in the bar.
  if ((first == 13 || first == ' ') && !tui::IsBlank(key)) ToggleCarry();
  if (key.size() == 2 && first == '\0') {
    const auto scan = static_cast<std::uint8_t>(key[1]);
    if (scan == tui::scan::F5) SortCommand(ByName);
    if (scan == tui::scan::F6) SortCommand(ByLastOn);
    if (scan == tui::scan::F7) SortCommand(ByTimes);
  }
  for (const NavigationKey& nav : NavigationKeys) {
    if (key == ExtendedKey(nav.Scan) || (nav.Digit != 0 && key == tui::KeyCode(1, nav.Digit)))
      nav.Command();
  }
  if (key == ExtendedKey(tui::scan::F2)) ToggleSound();
  // "?" too, for the terminals that keep F1 for their own manual.
  if (key == ExtendedKey(tui::scan::F1) || key == tui::KeyCode(1, '?')) ShowHelp();
  // Undo, redo and find: keys the table above leaves without a command.
  if (key == tui::CharKey(BackspaceKey) || key == ExtendedKey(tui::scan::AltBackspace)) UndoCommand();
  if (key == tui::CharKey(CtrlY)) RedoCommand();
  if (key == tui::CharKey(CtrlF)) FindCommand();
  if (key == ExtendedKey(tui::scan::F3)) FindNextCommand();
}

void SwapEntries(int a, int b) {
  // The references change places; the records themselves never move.
  std::swap(Directory.Entries[static_cast<std::size_t>(a)],
            Directory.Entries[static_cast<std::size_t>(b)]);
}

void MoveEntry(int from, int to) {
  for (int i = from; i < to; ++i) SwapEntries(i, i + 1);
  for (int i = from; i > to; --i) SwapEntries(i, i - 1);
}

void SortCommand(SortOrder order) {
  // A carry ends where the entry is; the sort that follows is a step of its own.
  if (ListView.Carrying) NoteCarryEnded();
  const int cursorBefore = ListView.CursorLine;
  const auto before = TableOrder();
  SortEntries(order);
  NoteSort(before, cursorBefore);
  // A carried entry is dropped where the sort puts it, without a cue.
  SetCursor(1);
  SetTop(1);
  ListView.Carrying = false;
  ListView.HighlightAttr = BarAttr;
  RedrawPageAndCursor();
}

void ToggleCarry() {
  PlayCue(ListView.Carrying ? CueFall : CueRise);
  ListView.Carrying = !ListView.Carrying;
  ListView.HighlightAttr = ListView.Carrying ? CarryAttr : BarAttr;
  if (ListView.Carrying) {
    NoteCarryBegun();
  } else {
    NoteCarryEnded();
  }
  DrawCursorLine();
}

void StepDown() {
  const int cursor = ListView.CursorLine;
  if (cursor < Count() && ListView.Carrying) SwapEntries(cursor, cursor + 1);
  // The line left behind, which now shows the entry that was below it when carrying.
  DrawEntryLine(ListAttr, ListView.CursorLine);
  if (cursor < Count()) {
    const bool onLastRow = cursor - ListView.TopLine + 1 == PageRows;
    SetCursor(cursor + 1);
    if (onLastRow) ShiftTop(+1);
    PlayCue(CueClick);
  }
  DrawCursorLine();
}

void StepUp() {
  const int cursor = ListView.CursorLine;
  if (cursor > 1 && ListView.Carrying) SwapEntries(cursor, cursor - 1);
  DrawEntryLine(ListAttr, ListView.CursorLine);
  if (cursor > 1) {
    const bool onFirstRow = cursor == ListView.TopLine;
    SetCursor(cursor - 1);
    if (onFirstRow) ShiftTop(-1);
    PlayCue(CueClick);
  }
  DrawCursorLine();
}

void PageUp() {
  PlayCue(CueClick);
  SetTop(tui::MaxLong(1, ListView.TopLine - PageRows));
  const int target = tui::MaxLong(1, ListView.CursorLine - PageRows);
  if (target != ListView.CursorLine && ListView.Carrying) MoveEntry(ListView.CursorLine, target);
  SetCursor(target);
  RedrawPageAndCursor();
}

void PageDown() {
  PlayCue(CueClick);
  // The page stops at the last full page.
  SetTop(tui::MinLong(ListView.TopLine + PageRows, tui::MaxLong(Count() - (PageRows - 1), 1)));
  const int target = tui::MinLong(ListView.CursorLine + ListView.VisibleRows, Count());
  if (target != ListView.CursorLine && ListView.Carrying) MoveEntry(ListView.CursorLine, target);
  SetCursor(target);
  RedrawPageAndCursor();
}

void ScrollViewDown() {
  if (LastRowOfPage() < Count()) {
    PlayCue(CueClick);
    ShiftTop(+1);
    if (ListView.CursorLine < ListView.TopLine) {
      // The cursor's entry left the page at the top: the cursor keeps to the first
      // row, and a carried entry goes along with it.
      SetCursor(ListView.CursorLine + 1);
      if (ListView.Carrying) MoveEntry(ListView.CursorLine - 1, ListView.CursorLine);
    }
    DrawCursorLine();
  } else if (ListView.CursorLine != LastRowOfPage()) {
    StepDown();
  }
}

void ScrollViewUp() {
  if (ListView.TopLine > 1) {
    PlayCue(CueClick);
    ShiftTop(-1);
    if (ListView.CursorLine > LastRowOfPage()) {
      SetCursor(ListView.CursorLine - 1);
      if (ListView.Carrying) MoveEntry(ListView.CursorLine + 1, ListView.CursorLine);
    }
    DrawCursorLine();
  } else if (ListView.CursorLine != ListView.TopLine) {
    StepUp();
  }
}

void ToTopOfPage() { ToRowOfPage(ListView.TopLine); }

void ToBottomOfPage() { ToRowOfPage(LastRowOfPage()); }

void ToFirstEntry() {
  PlayCue(CueClick);
  if (ListView.Carrying) MoveEntry(ListView.CursorLine, 1);
  SetCursor(1);
  SetTop(1);
  RedrawPageAndCursor();
}

void ToLastEntry() {
  PlayCue(CueClick);
  if (ListView.Carrying) MoveEntry(ListView.CursorLine, Count());
  SetCursor(Count());
  SetTop(tui::MaxLong(1, Count() - ListView.VisibleRows + 1));
  RedrawPageAndCursor();
}

void ToggleSound() {
  tui::SoundOn = !tui::SoundOn;
  // The button names what the next press will do.
  if (MainBar) MainBar->Relabel(SoundButton, SoundLabel());
}

void GoToLine(int n) {
  SetCursor(n);
  if (n < ListView.TopLine) {
    SetTop(n);
  } else if (n > ListView.TopLine + PageRows - 1) {
    SetTop(tui::MinLong(n, tui::MaxLong(Count() - (PageRows - 1), 1)));
  }
}

}  // namespace editor
