/*
 * Runs the editor's help box, sound cues and exit dialog against a scripted host, then checks the
 * screen cells, the speaker log and the files on disk. The help box and the exit dialog wait for
 * input inside the call, so a test pushes its keys or mouse states first, then calls, then looks
 * at the results. Hooks set in the fixture copy the screen at the first read of input, which is
 * how a test sees a box that is gone again when the call returns. The exit tests add a small
 * directory file in a temporary directory, load it and change its order, so that a save can be
 * told from no save.
 */
#include "editor/help_and_exit.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "editor/commands.h"
#include "editor/directory_file.h"
#include "support/cell_text.h"
#include "support/directory_fixture.h"
#include "support/kit_fixture.h"
#include "support/temp_dir.h"
#include "support/watching_host.h"
#include "tui/globals.h"
#include "tui/keyboard.h"
#include "tui/mouse.h"
#include "tui/screen.h"

namespace {

using testing_support::WatchingHost;
using tui::platform::LeftButton;
using tui::platform::SpeakerEvent;

class HelpAndExitTest : public testing_support::KitFixture<WatchingHost> {
 protected:
  void SetUp() override {
    KitFixture::SetUp();
    tui::Mouse.Init(true);
    // The editor's screen underneath, to be found again afterwards.
    tui::CurrentAttr = 0x1F;
    // Neighbouring rows differ in both letter and colour, so a screen put back a row off is
    // noticed: row 1 is filled with 'b' in 0x11, row 2 with 'c' in 0x12, row 25 with 'z' in 0x11.
    for (int r = 1; r <= 25; ++r)
      tui::WriteAt(r, 1, static_cast<std::uint8_t>(0x10 + r % 8), std::string(80, static_cast<char>('a' + r)));
    // ExpectUntouched counts on this one Show: a modal screen that hides the mouse must show it
    // again just as often to bring ShowCount back to 1.
    tui::Mouse.Show();
    // The tone test takes a log with anything in it as proof that the help sounded, so nothing
    // from the set-up may remain.
    host.SpeakerLog.clear();
    // The screen as it stands when the modal wait takes its first key or mouse state.
    host.OnKeyRead = [this] {
      // The first screen is kept and later reads leave it alone, since by then a key or click may
      // have changed the box.
      if (!seen) seen = host.Screen();
    };
    // A wait may poll the mouse before it reads a key; whichever comes first takes the copy.
    host.OnPoll = [this](std::uint16_t) { host.OnKeyRead(); };
  }

  // Checks that a modal screen left everything as it found it.
  void ExpectUntouched(const std::array<tui::platform::ScreenCell, 2000>& before) {
    // Besides the cells, the colour, mouse count and snapshot stack must be back, and the script
    // must be used up: a key left over would mean the screen closed before reading it.
    EXPECT_EQ(host.Screen().Cells(), before) << "the screen is restored";
    EXPECT_EQ(tui::CurrentAttr, 0x1F);
    EXPECT_EQ(tui::Mouse.ShowCount, 1);
    EXPECT_EQ(tui::SnapshotStack, nullptr);
    EXPECT_TRUE(host.ScriptEmpty());
  }
  // Reads the copied screen, not the present one. It dereferences seen, so a test asserts that
  // seen is set before calling it.
  std::string Seen(int row, int col, int count) const {
    return testing_support::CellText(*seen, row, col, count);
  }
  int SeenAttr(int row, int col) const { return seen->At(row, col).Attr; }

  std::optional<tui::platform::CellBuffer> seen;
};

// --- The help box -------------------------------------------------------------

// "?" opens the help as F1 does (some terminals keep F1 for their own manual).
TEST_F(HelpAndExitTest, QuestionMarkOpensTheHelpAsF1Does) {
  for (const tui::KeyCode& key : {tui::ExtendedKey(tui::scan::F1), tui::KeyCode("?")}) {
    // Without the reset, the second key would pass on the screen copied for the first.
    seen.reset();
    host.PushChar(27);
    editor::DispatchKey(key);
    ASSERT_TRUE(seen) << "no help for " << testing::PrintToString(key);
    EXPECT_EQ(Seen(3, 33, 14), "Dialshift HELP");
    EXPECT_EQ(tui::LastKey, 0) << "the Esc that closed it ends nothing";
  }
}

TEST_F(HelpAndExitTest, HelpBoxShowsEveryLineInItsColours) {
  host.PushChar(27);
  editor::ShowHelp();
  ASSERT_TRUE(seen);

  // The double-line box over rows 2 to 23 and columns 5 to 74, with its shadow.
  EXPECT_EQ(Seen(2, 5, 1), "\xC9");
  EXPECT_EQ(Seen(2, 74, 1), "\xBB");
  EXPECT_EQ(Seen(23, 5, 1), "\xC8");
  EXPECT_EQ(Seen(23, 74, 1), "\xBC");
  EXPECT_EQ(SeenAttr(2, 5), 0x6F);
  // The shadow lies one row below the box and one column to its right: row 24 under the bottom
  // edge at 23, column 75 beside the right edge at 74.
  EXPECT_EQ(SeenAttr(24, 40), 0x08);
  EXPECT_EQ(SeenAttr(12, 75), 0x08);

  // The title band: 66 columns of yellow on black.
  EXPECT_EQ(Seen(3, 7, 66), std::string(26, ' ') + "Dialshift HELP" + std::string(26, ' '));
  // The title is 14 characters with 26 blanks on either side, 66 in all, which fills columns 7 to
  // 72; columns 6 and 73 keep the colour of the box.
  for (int col = 7; col <= 72; ++col) ASSERT_EQ(SeenAttr(3, col), 0x0E) << col;
  EXPECT_EQ(SeenAttr(3, 6), 0x6F);
  EXPECT_EQ(SeenAttr(3, 73), 0x6F);

  const std::vector<std::pair<int, std::string>> rows = {
      {5, "   The ENTER key will pick up a record and allow you to move it"},
      {6, "through the list."},
      {7, "   Pressing ENTER a second time will drop it into place."},
      {9, "   You can use the mouse to move records as well.  Pressing a"},
      {10, "mouse button will pick up the record.  Keep the button pressed and"},
      {11, "move the mouse up and down to move the record.  Releasing the"},
      {12, "mouse button will drop the record into place."},
      {14, "   The  Name ,  Last On , and  Times  buttons on the right of the"},
      {15, "screen allow you to sort the listing by NAME, LAST ON, and TIMES"},
      {16, "CALLED respectively."},
      {18, "To Save what you have done, select the  Exit  button and then the"},
      {19, " Save Changes  button."},
  };
  for (const auto& [row, text] : rows) {
    // A text may have at most 66 characters, or the unsigned subtraction wraps. Row 10 has exactly
    // 66 and gets no padding; the padding of the shorter rows proves that nothing else stands
    // after them.
    EXPECT_EQ(Seen(row, 7, 66), text + std::string(66 - text.size(), ' ')) << "row " << row;
  }
  // The empty rows are read over the whole inside of the box, columns 6 to 73, so a stray
  // character beside the text area shows too.
  for (int row : {4, 8, 13, 17, 20}) {
    EXPECT_EQ(Seen(row, 6, 68), std::string(68, ' ')) << "row " << row;
    EXPECT_EQ(SeenAttr(row, 40), 0x6F) << "row " << row;
  }

  // The high digit of an attribute is the background and the low one the text colour: 0x6B is
  // bright cyan on brown, 0x2C bright red on green. Text starts in column 7, so column 14 of row 5
  // is the eighth character, the E of ENTER.
  struct Colour {
    int row, col, attr;
    const char* what;
  } colours[] = {
      {5, 10, 0x6B, "text in bright cyan"},
      {5, 14, 0x60, "ENTER in black"},
      {5, 18, 0x60, "ENTER in black"},
      {5, 29, 0x6F, "pick up in bright white"},
      {9, 26, 0x6E, "mouse in yellow"},
      {14, 14, 0x2C, "the Name button's blank"},
      {14, 15, 0x2C, "its red hot letter"},
      {14, 16, 0x2F, "the rest of its label"},
      {14, 20, 0x6B, "back on brown"},
      {18, 47, 0x2F, "E of Exit"},
      {18, 48, 0x2C, "x, the hot letter"},
      {19, 8, 0x2C, "S of Save Changes"},
      {19, 9, 0x2F, "ave Changes"},
  };
  for (const auto& c : colours) EXPECT_EQ(SeenAttr(c.row, c.col), c.attr) << c.what;

  EXPECT_EQ(Seen(21, 38, 4), " Ok ");
  EXPECT_EQ(Seen(21, 39, 1), "O");
}

TEST_F(HelpAndExitTest, HelpClosesOnEveryWayAndLeavesLastKeyZero) {
  struct Case {
    const char* what;
    std::function<void(WatchingHost&)> script;
  } cases[] = {
      {"Esc", [](WatchingHost& h) { h.PushChar(27); }},
      {"Enter", [](WatchingHost& h) { h.PushChar('\r'); }},
      {"Space", [](WatchingHost& h) { h.PushChar(' '); }},
      {"O", [](WatchingHost& h) { h.PushChar('O'); }},
      {"o", [](WatchingHost& h) { h.PushChar('o'); }},
      {"a click on Ok",
       [](WatchingHost& h) {
         // The click is a press and then a release over the O of the button, both queued before
         // the help opens.
         h.PushMouse(21, 39, LeftButton, 3);
         h.PushMouse(21, 39, 0, 2);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto before = host.Screen().Cells();
    c.script(host);
    // A value that no case expects, so the zero afterwards must come from ShowHelp and not from
    // the case before.
    tui::LastKey = 99;
    editor::ShowHelp();
    EXPECT_EQ(tui::LastKey, 0);
    ExpectUntouched(before);
  }
}

TEST_F(HelpAndExitTest, HelpOpensWithItsToneOnlyWithSoundOn) {
  host.PushChar(27);
  editor::ShowHelp();
  EXPECT_FALSE(host.SpeakerLog.empty());
  // The tone of the first opening would otherwise still be in the log and fail the silent one.
  host.SpeakerLog.clear();
  tui::SoundOn = false;
  host.PushChar(27);
  editor::ShowHelp();
  EXPECT_TRUE(host.SpeakerLog.empty());
}

// --- The cues -----------------------------------------------------------------

std::vector<SpeakerEvent> Sweep(std::uint64_t start, int from, int to, int step) {
  // Builds one event per millisecond and a last one of frequency 0 for the silence. From 100 to
  // 10000 in steps of 100 gives 100 tones at start to start + 99 and silence at start + 100; from
  // 10000 down to 200 gives 50 tones and silence at start + 50.
  std::vector<SpeakerEvent> events;
  std::uint64_t t = start;
  for (int i = from; step > 0 ? i <= to : i >= to; i += step) events.push_back({t++, static_cast<unsigned>(i)});
  events.push_back({t, 0});
  return events;
}

TEST_F(HelpAndExitTest, CuesSoundTheirTonesThenSilence) {
  struct Case {
    const char* what;
    int cue;
    std::function<std::vector<SpeakerEvent>(std::uint64_t)> expected;
  } cases[] = {
      {"rise: 100 to 10000 Hz, 1 ms each", editor::CueRise,
       [](std::uint64_t t) { return Sweep(t, 100, 10000, 100); }},
      {"fall: 10000 to 200 Hz, 1 ms each", editor::CueFall,
       [](std::uint64_t t) { return Sweep(t, 10000, 200, -200); }},
      {"click: 100 Hz for 5 ms", editor::CueClick,
       [](std::uint64_t t) { return std::vector<SpeakerEvent>{{t, 100}, {t + 5, 0}}; }},
      {"no cue 0", 0, [](std::uint64_t) { return std::vector<SpeakerEvent>{}; }},
      {"no cue 4", 4, [](std::uint64_t) { return std::vector<SpeakerEvent>{}; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    host.SpeakerLog.clear();
    // Taken just before the cue, because the expected events are timed from the host's clock at
    // that moment.
    const std::uint64_t start = host.NowMs;
    editor::PlayCue(c.cue);
    EXPECT_EQ(host.SpeakerLog, c.expected(start));
  }
}

TEST_F(HelpAndExitTest, NoCueSoundsWithSoundOff) {
  tui::SoundOn = false;
  const std::uint64_t start = host.NowMs;
  for (int cue : {editor::CueRise, editor::CueFall, editor::CueClick}) editor::PlayCue(cue);
  EXPECT_TRUE(host.SpeakerLog.empty());
  EXPECT_EQ(host.NowMs, start) << "and no time passes";
}

// --- The exit dialog ----------------------------------------------------------

class ConfirmExitTest : public HelpAndExitTest {
 protected:
  void SetUp() override {
    HelpAndExitTest::SetUp();
    editor::DirectoryPath = dir.File("TELIX.FON");
    // The filler makes a header lost or rewritten by a save show up. Bytes 6 and 7 are the number
    // of entries, low byte first, and must agree with the three records appended below.
    std::string header(editor::HeaderSize, 'H');
    header[6] = 3;
    header[7] = 0;
    original = header;
    for (const char* name : {"First", "Second", "Third"}) {
      const auto entry = testing_support::MakeEntry({name, "555", "010192", 1});
      original.append(entry.Bytes.begin(), entry.Bytes.end());
    }
    // The file has to be on disk before LoadDirectory reads it; original keeps the same bytes for
    // the comparisons after the dialog.
    Write(editor::DirectoryPath, original);
    editor::LoadDirectory();
    // The order the user made: the first and last entries exchanged.
    std::swap(editor::Directory.Entries[1], editor::Directory.Entries[3]);
  }
  void TearDown() override { editor::FreeEntries(); }

  static void Write(const std::string& path, const std::string& bytes) {
    // The stream is a temporary, so it is flushed and closed at the end of this statement and the
    // file can be read at once.
    std::ofstream(path, std::ios::binary) << bytes;
  }
  static std::optional<std::string> Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // No value means the file could not be opened, which keeps a missing backup apart from an
    // empty one.
    if (!in) return std::nullopt;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }
  // Gives a record by its place in the file as first written, counted from 1: record 3 starts two
  // entry sizes after the header.
  std::string Record(int k) const {
    return original.substr(editor::HeaderSize + static_cast<std::size_t>(k - 1) * editor::EntrySize,
                           editor::EntrySize);
  }

  testing_support::TempDir dir;
  std::string original;
};

struct ExitCase {
  const char* what;
  std::uint8_t key;
  // What ConfirmExit returns: true to leave the program, false to go on editing.
  bool ends;
  // The choices that leave set LastKey to 27, the code of Esc; the ones that stay set it to 0,
  // even when Esc itself was pressed.
  int lastKey;
  bool saved;
  // Printed by its name: the raw bytes would include the padding between fields.
  friend void PrintTo(const ExitCase& c, std::ostream* out) { *out << c.what; }
};

// Each choice on a fresh host: the keyboard script starts anew for every dialog.
class ConfirmExitChoiceTest : public ConfirmExitTest, public ::testing::WithParamInterface<ExitCase> {};

TEST_P(ConfirmExitChoiceTest, WritesReturnsAndSetsLastKey) {
  const ExitCase& c = GetParam();
  const auto before = host.Screen().Cells();
  host.PushChar(c.key);
  EXPECT_EQ(editor::ConfirmExit(), c.ends);
  EXPECT_EQ(tui::LastKey, c.lastKey);
  ExpectUntouched(before);
  if (c.saved) {
    // The header is unchanged and the records follow the order in memory, where the first and
    // third were exchanged after loading.
    EXPECT_EQ(Read(editor::DirectoryPath),
              original.substr(0, editor::HeaderSize) + Record(3) + Record(2) + Record(1));
    EXPECT_EQ(Read(dir.File("TELIX.BAK")), original) << "the old file is the backup";
  } else {
    EXPECT_EQ(Read(editor::DirectoryPath), original) << "nothing is written";
    EXPECT_FALSE(Read(dir.File("TELIX.BAK")));
  }
}

// The names become part of the test names, so they may hold letters, digits and underscores but no
// blanks.
INSTANTIATE_TEST_SUITE_P(Choices, ConfirmExitChoiceTest,
                         ::testing::Values(ExitCase{"SaveChanges", 's', true, 27, true},
                                           ExitCase{"QuitWithoutSaving", 'q', true, 27, false},
                                           ExitCase{"Abort", 'a', false, 0, false},
                                           ExitCase{"EscIsAbort", 27, false, 0, false}),
                         [](const auto& info) { return std::string(info.param.what); });

TEST_F(ConfirmExitTest, AsksWithTheExitTextAndChoices) {
  // Abort closes the dialog without a save, which is enough here since the text is read from the
  // copied screen.
  host.PushChar('a');
  editor::ConfirmExit();
  ASSERT_TRUE(seen);
  EXPECT_EQ(Seen(9, 23, 35), "You are about to exit the Dialshift");
  EXPECT_EQ(Seen(11, 15, 14), " Save Changes ");
  EXPECT_EQ(Seen(11, 33, 21), " Quit without saving ");
  EXPECT_EQ(Seen(11, 58, 7), " Abort ");
}

}  // namespace
