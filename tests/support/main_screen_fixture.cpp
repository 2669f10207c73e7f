/*
 * Puts a directory of numbered entries on the headless host, plays scripted keys through passes of
 * the main loop and compares the resulting list with the editor's state. That state lives in
 * globals (Directory, ListView, History, LastFindText, MainBar), which Open and ShowList set up
 * and TearDown clears, so that nothing leaks into the next test. Open has to come first where the
 * order matters: it keeps the record pointers in loaded_, by which OriginalAt and Order recognise
 * the entries after commands have moved them.
 */
#include "support/main_screen_fixture.h"

#include <algorithm>
#include <cstdio>
#include <set>

#include "editor/commands.h"
#include "editor/entry_list.h"
#include "editor/find.h"
#include "editor/main_screen.h"
#include "editor/order_history.h"
#include "tui/globals.h"
#include "tui/mouse.h"
#include "tui/text.h"

namespace testing_support {

using editor::Directory;
using editor::ListView;

void MainScreenTest::TearDown() {
  editor::MainBar.reset();
  editor::History.Clear();
  editor::LastFindText.clear();
  editor::FreeEntries();
  ListView = {};
}

void MainScreenTest::Open(int count, bool mouse) {
  editor::ChooseScheme(false);
  tui::Mouse.Init(mouse);
  tui::Mouse.SetPosition(1, 1);
  tui::Mouse.Show();
  editor::DrawMainFrame();
  // A null in slot 0 makes loaded_ 1-based, like the places in the directory.
  loaded_.assign(1, nullptr);
  const std::span<editor::DialEntry> records = editor::NewRecords(count);
  for (int k = 1; k <= count; ++k) {
    editor::DialEntry* entry = &records[static_cast<std::size_t>(k - 1)];
    entry->Bytes.fill(' ');
    char text[32];
    // With a count of 20, place 1 gets BBS 020 and 555-0001, place 20 gets BBS 001 and 555-0020.
    // The zeros in front keep the order by text equal to the order by number up to 999.
    std::snprintf(text, sizeof text, "BBS %03d", count + 1 - k);
    std::copy(text, text + std::char_traits<char>::length(text), entry->Bytes.begin());
    std::snprintf(text, sizeof text, "555-%04d", k);
    std::copy(text, text + 8, entry->Bytes.begin() + 25);
    std::copy_n("010295", 6, entry->Bytes.begin() + 58);
    // The place again as a 16-bit number, low byte first: 300 is stored as 44, 1.
    entry->Bytes[64] = static_cast<std::uint8_t>(k & 0xFF);
    entry->Bytes[65] = static_cast<std::uint8_t>(k >> 8);
    loaded_.push_back(entry);
  }
  ShowList();
}

void MainScreenTest::ShowList() {
  const int count = Directory.Count;
  ListView = {};
  editor::History.Clear();
  editor::LastFindText.clear();
  ListView.VisibleRows = static_cast<std::int16_t>(count < 18 ? count : 18);
  ListView.HighlightAttr = editor::BarAttr;
  editor::DrawPage(1);
  editor::DrawEntryLine(editor::BarAttr, 1);
  editor::BuildMainBar();
  host.SpeakerLog.clear();
}

void MainScreenTest::Place(int top, int cursor, bool carrying) {
  ListView.TopLine = static_cast<std::int16_t>(top);
  ListView.CursorLine = static_cast<std::int16_t>(cursor);
  ListView.Carrying = carrying;
  // ExpectListConsistent asserts this pairing of colour and Carrying, so the two have to change
  // together.
  ListView.HighlightAttr = carrying ? editor::CarryAttr : editor::BarAttr;
  // An entry carried is one picked up here.
  if (carrying) editor::NoteCarryBegun();
  editor::DrawPage(ListView.TopLine);
  editor::DrawEntryLine(static_cast<std::uint8_t>(ListView.HighlightAttr), ListView.CursorLine);
  ExpectListConsistent();
}

void MainScreenTest::PushKeys(std::initializer_list<tui::KeyCode> keys) {
  for (const tui::KeyCode& key : keys) {
    if (key.size() == 2) {
      host.PushExtended(static_cast<std::uint8_t>(key[1]));
    } else {
      host.PushChar(static_cast<std::uint8_t>(key[0]));
    }
  }
}

void MainScreenTest::RunPass() {
  editor::MainBar->Run();
  editor::DispatchKey(editor::KeyForButton(editor::MainBar->Result));
}

void MainScreenTest::RunScript() {
  while (!host.ScriptEmpty()) {
    RunPass();
    ExpectListConsistent();
  }
}

int MainScreenTest::OriginalAt(int n) const {
  // Entries are told apart by the record's address, not its text, so equal names do no harm; 0
  // stands for a record that Open did not load.
  const auto* record = Directory.Entries[static_cast<std::size_t>(n)];
  for (std::size_t k = 1; k < loaded_.size(); ++k)
    if (loaded_[k] == record) return static_cast<int>(k);
  return 0;
}

std::vector<int> MainScreenTest::Order() const {
  std::vector<int> order;
  for (int n = 1; n <= Directory.Count; ++n) order.push_back(OriginalAt(n));
  return order;
}

std::vector<int> MainScreenTest::MovedOrder(int from, int to) const {
  std::vector<int> order;
  for (int n = 1; n <= Directory.Count; ++n) order.push_back(n);
  const int moved = order[static_cast<std::size_t>(from - 1)];
  order.erase(order.begin() + (from - 1));
  // The target is counted after the removal: of five entries, from 2 to 4 gives 1 3 4 2 5.
  order.insert(order.begin() + (to - 1), moved);
  return order;
}

std::string MainScreenTest::Cues() const {
  std::string cues;
  const auto& log = host.SpeakerLog;
  // A run of tones up to the next silence (0 Hz) is one cue, named by its first two tones.
  for (std::size_t i = 0; i < log.size(); ++i) {
    if (log[i].Hertz == 0) continue;
    const unsigned first = log[i].Hertz;
    const unsigned second = i + 1 < log.size() ? log[i + 1].Hertz : 0;
    if (first == 100 && second == 200) {
      cues += 'R';
    } else if (first == 10000 && second == 9800) {
      cues += 'F';
    } else if (first == 100 && second == 0 && i + 1 < log.size() &&
               log[i + 1].TimeMs - log[i].TimeMs == 5) {
      // A click is a single 100 Hz tone silenced exactly 5 ms later; without the logged silence it
      // counts as other.
      cues += 'C';
    } else {
      cues += '?';
    }
    while (i < log.size() && log[i].Hertz != 0) ++i;
  }
  return cues;
}

void MainScreenTest::ExpectListConsistent() const {
  const int count = Directory.Count;
  const auto& v = ListView;
  // A failed ASSERT leaves this function but not the test that called it.
  ASSERT_GE(v.TopLine, 1);
  ASSERT_LE(v.TopLine + v.VisibleRows - 1, count);
  ASSERT_GE(v.CursorLine, v.TopLine);
  ASSERT_LE(v.CursorLine, v.TopLine + v.VisibleRows - 1);
  ASSERT_EQ(v.HighlightAttr, v.Carrying ? editor::CarryAttr : editor::BarAttr);

  std::set<const editor::DialEntry*> records;
  for (int n = 1; n <= count; ++n) records.insert(Directory.Entries[static_cast<std::size_t>(n)]);
  // A record held at two places makes the set smaller than the count.
  ASSERT_EQ(records.size(), static_cast<std::size_t>(count));
  ASSERT_EQ(records.count(nullptr), 0u);

  for (int n = v.TopLine; n < v.TopLine + v.VisibleRows; ++n) {
    const int row = n - v.TopLine + editor::FirstListRow;
    const std::uint8_t attr =
        n == v.CursorLine ? static_cast<std::uint8_t>(v.HighlightAttr) : editor::ListAttr;
    const std::string text = ListRowText(row);
    // A NUL byte shows as a blank cell.
    std::string name(Directory.Entries[static_cast<std::size_t>(n)]->Name());
    std::replace(name.begin(), name.end(), '\0', ' ');
    ASSERT_EQ(text.substr(1, 3), tui::IntToText(n, 3)) << "row " << row;
    ASSERT_EQ(text.substr(5, 25), name) << "row " << row;
    ASSERT_EQ(host.AttrAt(row, 2), attr) << "row " << row;
    ASSERT_EQ(host.AttrAt(row, 65), attr) << "row " << row;
    ASSERT_EQ(host.CharAt(row, 2), attr == editor::CarryAttr ? 16 : ' ') << "row " << row;
  }
  ASSERT_EQ(host.CharAt(editor::ScrollBarPos(v.CursorLine) + 6, 66), 7) << "thumb";
}

}  // namespace testing_support
