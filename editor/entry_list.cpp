#include "editor/entry_list.h"

#include <algorithm>

#include "editor/directory_file.h"
#include "tui/globals.h"
#include "tui/host.h"
#include "tui/markup.h"
#include "tui/pointer_hidden.h"
#include "tui/screen.h"

namespace editor {

ListViewState ListView;
std::uint8_t BarAttr = 79;
std::uint8_t CarryAttr = 95;

namespace {

constexpr std::uint8_t ScreenAttr = 31;   // bright white on blue
constexpr std::uint8_t TitleAttr = 112;   // black on light grey
constexpr std::uint8_t PathAttr = 12;     // light red on black
constexpr std::uint8_t HeaderAttr = 28;   // light red on blue
constexpr std::uint8_t ArrowAttr = 112;
constexpr std::uint8_t TrackAttr = 23;    // light grey on blue
constexpr std::uint8_t ThumbAttr = 113;   // blue on light grey
constexpr int ScrollBarCol = 66;
constexpr int ThumbPositions = 16;

constexpr char Marker = '\x10';       // the carried entry's arrow
constexpr std::size_t ListLineWidth = 64;  // columns 2 to 65
constexpr char TitleMenu = '\xF0';    // the help's click target in the title
constexpr char Rule = '\xC4';

const tui::Text& ColumnHeader() {
  static const tui::Text header =
      " No. BBS Name                  BBS Number        Last On  Times";
  return header;
}

// Runs of 3, 25, 17, 8 and 5 rule characters under the header's five columns.
const tui::Text& ColumnRule() {
  static const tui::Text rule = [] {
    tui::Text r;
    for (int width : {3, 25, 17, 8, 5}) r += ' ' + tui::RepeatChar(Rule, width);
    return r;
  }();
  return rule;
}

}  // namespace

void ChooseScheme(bool monochrome) {
  BarAttr = monochrome ? 112 : 79;
  CarryAttr = monochrome ? 112 : 95;
}

std::string PathForDisplay(std::string_view hostPath) {
  // Each character shows as its CP437 glyph; one without a glyph, a control
  // character or a malformed byte shows as "?", so no byte of a path can reach the
  // terminal as a control sequence.
  return tui::Cp437FromHostText(hostPath, '?');
}

void DrawMainFrame() {
  tui::PointerHidden hidden;
  tui::CurrentAttr = ScreenAttr;
  tui::ClearScreen();
  tui::DrawFrame(3, 1, 22, 66, ScreenAttr, ScreenAttr, tui::BoxStyles[2]);
  tui::WriteAt(1, 1, TitleAttr,
               tui::PadRight(tui::Text(1, TitleMenu) + " Dialshift v3.01", 80, ' '));
  // A path of 80 characters or more is written from its start and cut at column 80.
  tui::WriteAt(2, 1, PathAttr, tui::Centre(PathForDisplay(DirectoryPath), 80, ' '));
  tui::WriteAt(4, 2, HeaderAttr, ColumnHeader());
  tui::WriteAt(5, 2, HeaderAttr, ColumnRule());
}

tui::Text FormatLastOn(std::string_view d) {
  tui::Text date(d.substr(0, 6));
  if (date.size() > 4) date.insert(4, 1, '-');
  if (date.size() > 2) date.insert(2, 1, '-');
  return date;
}

void DrawEntryLine(std::uint8_t attr, std::int16_t n) {
  // Only entries that exist have a line; a number outside the table draws nothing.
  if (n < 1 || n > Directory.Count || !Directory.Entries[static_cast<std::size_t>(n)]) return;
  const DialEntry& entry = *Directory.Entries[static_cast<std::size_t>(n)];
  const int row = n - ListView.TopLine + FirstListRow;
  tui::PointerHidden hidden;
  // The line is made in one buffer: a page of the list is drawn at the start, and
  // after every page move and sort.
  tui::Text line;
  line.reserve(ListLineWidth);
  const auto padded = [&line](std::string_view field, std::size_t width) {
    line.append(field.substr(0, width)).append(width - std::min(field.size(), width), ' ');
  };
  line += attr == CarryAttr ? Marker : ' ';
  line += tui::IntToText(n, 3);
  line += ' ';
  padded(entry.Name(), 26);
  padded(entry.Number(), 18);
  padded(FormatLastOn(entry.LastOn()), 9);
  line += tui::IntToText(entry.TimesCalled(), 5);
  line += ' ';
  std::replace(line.begin(), line.end(), '\0', ' ');  // a NUL byte shows as a blank cell
  tui::WriteAt(row, 2, attr, line);
  UpdateScrollBar(n);
}

void DrawPage(std::int16_t t) {
  tui::RedrawBusy = true;
  for (int i = 0; i < ListView.VisibleRows; ++i)
    DrawEntryLine(ListAttr, static_cast<std::int16_t>(t + i));
  tui::RedrawBusy = false;
}

void ShiftTop(int delta) {
  {
    tui::PointerHidden hidden;
    tui::ScrollRegion(FirstListRow, 2, PageRows, 64, 1, delta < 0, 7);
  }
  tui::RedrawBusy = true;
  if (delta > 0) {
    ++ListView.TopLine;
    DrawEntryLine(ListAttr, static_cast<std::int16_t>(ListView.TopLine + PageRows - 1));
  } else {
    --ListView.TopLine;
    DrawEntryLine(ListAttr, ListView.TopLine);
  }
  tui::RedrawBusy = false;
}

int ScrollBarPos(int n) {
  if (Directory.Count == 1) return 1;
  const double quotient =
      static_cast<double>(n - 1) / static_cast<double>(Directory.Count - 1) * ThumbPositions;
  return std::clamp(static_cast<int>(tui::RealToInt(quotient)), 1, ThumbPositions);
}

void DrawScrollBar(int p) {
  if (tui::RedrawBusy) return;
  tui::PointerHidden hidden;
  tui::WriteAt(FirstListRow, ScrollBarCol, ArrowAttr, "\x1E");
  tui::WriteAt(FirstListRow + PageRows - 1, ScrollBarCol, ArrowAttr, "\x1F");
  tui::FillCells(FirstListRow + 1, ScrollBarCol, ThumbPositions, 1, TrackAttr, 0xB0);
  tui::WriteAt(p + FirstListRow, ScrollBarCol, ThumbAttr, "\x07");
}

void UpdateScrollBar(int n) { DrawScrollBar(ScrollBarPos(n)); }

}  // namespace editor
