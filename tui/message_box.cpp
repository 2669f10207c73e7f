/*
 * Measures, draws and runs a modal box of text lines over a row of buttons, and returns the button
 * bar's result. A single string is first split at ";" into lines; the box is then sized from its
 * padded lines and labels, drawn, and handed to the bar, whose run gives the answer. MessageLine
 * stands apart and flattens such text into one line.
 */
#include "tui/message_box.h"

#include <algorithm>
#include <vector>

#include "tui/button.h"
#include "tui/globals.h"
#include "tui/markup.h"
#include "tui/mouse.h"
#include "tui/pointer_hidden.h"
#include "tui/screen.h"
#include "tui/screen_kept.h"

namespace tui {

namespace {

constexpr int MaxLabelLength = 40;
constexpr int ButtonGap = 3;  // the shadow's cell and two blanks

}  // namespace

Text PadLabel(std::string_view s) {
  Text label(1, ' ');
  label.append(Trim(s));
  label.push_back(' ');
  return CutText(label);
}

std::int16_t MessageBox(std::string_view text, std::string_view choices) {
  std::vector<Text> lines;
  for (int j = 1; j <= CountParts(text, ';'); ++j) lines.push_back(NthPart(text, j, ';'));
  return MessageBoxOfLines(lines, choices);
}

std::int16_t MessageBoxOfLines(const std::vector<Text>& lines, std::string_view choices) {
  ScreenKept kept;
  // The buttons' shadows and the cells a pressed button blanks take the box's brown.
  CurrentAttr = MessageTextAttr;

  const std::string_view choiceList = IsBlank(choices) ? std::string_view(" ~OK ") : choices;
  const int n = std::min(CountParts(choiceList, ';'), MaxChoices);
  std::vector<Text> labels;
  // Starts one gap short because n labels have n - 1 gaps between them: labels of 4 and 8 cells
  // give -3 + 7 + 11 = 15.
  int buttonsWidth = -ButtonGap;
  for (int i = 1; i <= n; ++i) {
    labels.push_back(LeftPart(PadLabel(NthPart(choiceList, i, ';')), MaxLabelLength));
    buttonsWidth += static_cast<int>(labels.back().size()) + ButtonGap;
  }

  const int m = static_cast<int>(lines.size());
  int textWidth = 0;
  for (const Text& line : lines) textWidth = std::max(textWidth, static_cast<int>(PadLabel(line).size()));

  const int width = MaxLong(textWidth + 4, buttonsWidth + 4);
  // Two frame rows, the m lines, a blank row, the button row and a row under it: with m = 2 the
  // box covers rows 8 to 14 and the buttons stand on row 12.
  const int height = m + 5;
  const int top = 11 - height / 2;
  const int left = 40 - width / 2;

  ButtonBar bar;
  {
    PointerHidden hidden;
    DrawBox(top, left, height, width, MessageBoxAttr, MessageBoxAttr, BoxStyles[2], SoundOn, true, true);
    for (int j = 1; j <= m; ++j) CentreWrite(top + j, 1, 79, MessageTextAttr, lines[static_cast<std::size_t>(j - 1)]);
    const int buttonRow = top + m + 2;
    int col = 40 - buttonsWidth / 2;
    for (const Text& label : labels) {
      bar.AddButton(buttonRow, col, label);
      col += static_cast<int>(label.size()) + ButtonGap;
    }
  }
  bar.Run();
  const std::int16_t result = bar.Result;
  bar.Done();
  return result;
}

std::string MessageLine(std::string_view text) {
  std::string line;
  std::size_t at = 0;
  while (at <= text.size()) {
    std::size_t end = text.find(';', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view part = text.substr(at, end - at);
    while (!part.empty() && part.front() == ' ') part.remove_prefix(1);
    while (!part.empty() && part.back() == ' ') part.remove_suffix(1);
    // Blank parts add nothing, not even a separator: "a; ;b" gives "a b", and empty text gives an
    // empty line.
    if (!part.empty()) line.append(line.empty() ? "" : " ").append(part);
    at = end + 1;
  }
  return line;
}

}  // namespace tui
