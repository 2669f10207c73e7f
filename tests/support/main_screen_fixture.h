// A fixture for the editor's main screen on the headless platform: a directory of
// numbered entries, the list drawn as start-up draws it, MainBar built, and helpers
// that read the order of the entries, the cues sounded and the list on the screen.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "editor/directory_file.h"
#include "support/kit_fixture.h"
#include "support/watching_host.h"
#include "tui/keyboard.h"

namespace testing_support {

// The host lets a test look at the screen while a box waits for its key.
class MainScreenTest : public KitFixture<WatchingHost> {
 protected:
  void TearDown() override;

  // Fills the directory with Count entries named "BBS <k>" with k = Count + 1 - place
  // (so a sort by name reverses them), draws the main screen and builds MainBar.
  void Open(int count, bool mouse = true);
  // Shows the directory's entries as start-up shows them (the first page, the cursor
  // on entry 1, no history) and builds MainBar.
  void ShowList();
  // Sets the page and the cursor as the commands could have left them, and redraws.
  void Place(int top, int cursor, bool carrying = false);

  // Puts keys in the script: a two-character KeyCode as an extended key, any other
  // as its one character.
  void PushKeys(std::initializer_list<tui::KeyCode> keys);

  // Runs passes of the main loop until the script is used up, checking the list
  // after each pass.
  void RunScript();
  // One pass of the main loop.
  void RunPass();

  // The loaded place (1-based) of the entry now at Place N.
  int OriginalAt(int n) const;
  // The order a MoveEntry(From, To) from the loaded order gives.
  std::vector<int> MovedOrder(int from, int to) const;
  // The loaded order, 1 to Count.
  std::vector<int> Identity() const { return MovedOrder(1, 1); }
  std::vector<int> Order() const;

  // The cues sounded so far, one letter each: R rise, F fall, C click, ? other tones.
  std::string Cues() const;

  // The list's invariants, and the screen against them: every visible row shows
  // its entry in ListAttr, the cursor line in HighlightAttr (with the marker while
  // it is CarryAttr), the thumb at the cursor's position, each record once.
  void ExpectListConsistent() const;

  std::string ListRowText(int row) const { return host.RowText(row).substr(1, 64); }

  std::vector<const editor::DialEntry*> loaded_;  // the records in loaded order
};

}  // namespace testing_support
