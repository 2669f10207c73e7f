#include "editor/find.h"

#include <algorithm>

#include "editor/commands.h"
#include "editor/entry_list.h"
#include "editor/sorting.h"
#include "tui/globals.h"
#include "tui/input_box.h"
#include "tui/message_box.h"

namespace editor {

tui::Text LastFindText;

namespace {

// The box's middle over the list (rows 6 to 23, columns 2 to 65); with its shadow,
// one row below and two columns right, the whole lies centred on it.
constexpr int ListCentreRow = 14;
constexpr int ListCentreCol = 33;

bool FoldedEqual(char a, char b) { return UpperNameByte(a) == UpperNameByte(b); }

bool FieldHolds(std::string_view field, std::string_view text) {
  return std::search(field.begin(), field.end(), text.begin(), text.end(), FoldedEqual) != field.end();
}

// A match goes to the cursor as GoToLine puts it there; a carried entry is carried
// there, as Ctrl+End carries it to the end.
void SearchFor(const tui::Text& text) {
  const int found = FindEntry(text, ListView.CursorLine);
  if (found == 0) {
    tui::MessageBoxOfLines({"No entry holds " + text + "."}, "");
    tui::LastKey = 0;  // an Esc that closed the box does not end the program
    return;
  }
  if (ListView.Carrying) MoveEntry(ListView.CursorLine, found);
  GoToLine(found);
  RedrawPageAndCursor();
}

}  // namespace

bool EntryHolds(const DialEntry& entry, std::string_view text) {
  return FieldHolds(entry.Name(), text) || FieldHolds(entry.Number(), text);
}

int FindEntry(std::string_view text, int after) {
  const int count = Directory.Count;
  for (int i = 1; i <= count; ++i) {
    const int place = (after - 1 + i) % count + 1;
    if (EntryHolds(*Directory.Entries[static_cast<std::size_t>(place)], text)) return place;
  }
  return 0;
}

void FindCommand() {
  tui::Text text;
  const bool entered = tui::InputBox(ListCentreRow, ListCentreCol, "Find:", FindLength, text);
  tui::LastKey = 0;  // an Esc that closed the box does not end the program
  // Enter on an empty field looks for nothing.
  if (!entered || text.empty()) return;
  LastFindText = text;
  SearchFor(text);
}

void FindNextCommand() {
  if (LastFindText.empty()) {
    FindCommand();
  } else {
    SearchFor(LastFindText);
  }
}

}  // namespace editor
