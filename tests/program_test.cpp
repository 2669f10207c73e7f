// The whole program on the headless platform: start-up with the switches, the first
// screen, the exit dialog through the real main loop, the farewell, and the ends after
// a failed load and a backup that cannot be made.
#include "editor/program.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "editor/directory_file.h"
#include "editor/entry_list.h"
#include "editor/main_screen.h"
#include "support/cell_text.h"
#include "support/directory_fixture.h"
#include "support/faulty_files.h"
#include "support/file_bytes.h"
#include "support/kit_fixture.h"
#include "support/temp_dir.h"
#include "support/watching_host.h"
#include "tools/demo_directory.h"
#include "tui/globals.h"
#include "tui/mouse.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ReadFile;
using testing_support::WriteFile;
using tui::platform::LeftButton;
using tui::platform::ScreenCell;

constexpr std::uint8_t Esc = 27;
constexpr std::uint8_t DownScan = 80, F2Scan = 60;
constexpr std::uint8_t ColourBar = 79, MonoBar = 112;

// --- Files ----------------------------------------------------------------------

// The first N entries of the demo directory under a header that counts N.
std::string DemoFile(int n) {
  std::string file = demo::MakeDemoDirectory().substr(0, demo::HeaderSize + demo::EntrySize * n);
  file[6] = static_cast<char>(n & 0xFF);
  file[7] = static_cast<char>(n >> 8);
  return file;
}

std::string EntryBytes(const std::string& file, int k) {
  return file.substr(demo::HeaderSize + demo::EntrySize * (k - 1), demo::EntrySize);
}

// The file with its entries in this order (1-based places of the given file).
std::string Reordered(const std::string& file, const std::vector<int>& order) {
  std::string out = file.substr(0, demo::HeaderSize);
  for (int k : order) out += EntryBytes(file, k);
  return out;
}

// --- The screen as the layout describes it ----------------------------------------

class ExpectedScreen {
 public:
  ExpectedScreen() { Fill(1, 1, 25, 80, 31, ' '); }
  void Put(int row, int col, std::uint8_t attr, const std::string& text) {
    for (std::size_t i = 0; i < text.size(); ++i)
      cells_[Index(row, col + static_cast<int>(i))] = {static_cast<std::uint8_t>(text[i]), attr};
  }
  void Fill(int row, int col, int height, int width, std::uint8_t attr, char ch) {
    for (int r = row; r < row + height; ++r) Put(r, col, attr, std::string(static_cast<std::size_t>(width), ch));
  }
  // Every cell that differs, as "row,col: expected 'c'/attr, got 'c'/attr".
  std::string Differences(const tui::platform::CellBuffer& actual) const {
    std::ostringstream out;
    int shown = 0, total = 0;
    for (int row = 1; row <= 25; ++row) {
      for (int col = 1; col <= 80; ++col) {
        const auto want = cells_[Index(row, col)];
        const auto got = actual.At(row, col);
        if (want.Ch == got.Ch && want.Attr == got.Attr) continue;
        ++total;
        if (shown++ < 12)
          out << row << "," << col << ": expected " << int(want.Ch) << "/" << int(want.Attr) << ", got "
              << int(got.Ch) << "/" << int(got.Attr) << "\n";
      }
    }
    if (total > 0) out << total << " cells differ";
    return out.str();
  }

 private:
  struct Cell {
    std::uint8_t Ch, Attr;
  };
  static std::size_t Index(int row, int col) { return static_cast<std::size_t>((row - 1) * 80 + col - 1); }
  std::array<Cell, 2000> cells_{};
};

std::string RightAligned(unsigned value, std::size_t width) {
  const std::string digits = std::to_string(value);
  return std::string(width - digits.size(), ' ') + digits;
}

// Entry K's list line as stored in the file: its bytes unchanged, the date with dashes.
std::string ListLine(const std::string& file, int k, bool marker) {
  std::string e = EntryBytes(file, k);
  const unsigned times = static_cast<std::uint8_t>(e[64]) | static_cast<std::uint8_t>(e[65]) << 8;
  std::replace(e.begin(), e.end(), '\0', ' ');  // a NUL byte shows as a blank cell
  const std::string date = e.substr(58, 6);
  return std::string(marker ? "\x10" : " ") + RightAligned(static_cast<unsigned>(k), 3) + " " +
         e.substr(0, 25) + " " + e.substr(25, 17) + " " + date.substr(0, 2) + "-" + date.substr(2, 2) +
         "-" + date.substr(4, 2) + " " + RightAligned(times, 5) + " ";
}

// The main screen right after start-up, for a file of Count entries.
ExpectedScreen FirstScreen(const std::string& file, int count, std::uint8_t barAttr, bool soundOn,
                           const std::string& path) {
  ExpectedScreen s;
  // The frame, double lines, over rows 3 to 24 and columns 1 to 66.
  s.Put(3, 1, 31, "\xC9" + std::string(64, '\xCD') + "\xBB");
  for (int row = 4; row <= 23; ++row) {
    s.Put(row, 1, 31, "\xBA");
    s.Put(row, 66, 31, "\xBA");
  }
  s.Put(24, 1, 31, "\xC8" + std::string(64, '\xCD') + "\xBC");
  // Title bar and the path line, centred.
  std::string title = "\xF0 Dialshift v3.01";
  s.Put(1, 1, 112, title + std::string(80 - title.size(), ' '));
  const int len = static_cast<int>(path.size());
  const int left = len / 2 + 40 - len;
  s.Put(2, 1, 12, std::string(static_cast<std::size_t>(left), ' ') + path +
                      std::string(static_cast<std::size_t>(80 - left - len), ' '));
  s.Put(4, 2, 28, " No. BBS Name                  BBS Number        Last On  Times");
  std::string rule;
  for (int run : {3, 25, 17, 8, 5}) rule += " " + std::string(static_cast<std::size_t>(run), '\xC4');
  s.Put(5, 2, 28, rule);
  // The first page, the cursor bar on entry 1 (the marker where the bar is the carrying colour).
  for (int k = 1; k <= std::min(count, 18); ++k) {
    const bool bar = k == 1;
    s.Put(5 + k, 2, bar ? barAttr : 30, ListLine(file, k, bar && barAttr == MonoBar));
  }
  // The scroll bar with its thumb at position 1.
  s.Put(6, 66, 112, "\x1E");
  s.Fill(7, 66, 16, 1, 23, '\xB0');
  s.Put(7, 66, 113, "\x07");
  s.Put(23, 66, 112, "\x1F");
  // The six buttons: the first selected, each hot letter light red, the shadows black on blue.
  const struct {
    int row;
    std::string text;
    int hotCol;
  } buttons[] = {{5, "  Up/Down  ", 70}, {9, "    Name   ", 72}, {11, "  Last On  ", 70},
                 {13, "   Times   ", 71}, {17, soundOn ? " Sound Off " : " Sound On  ", 69},
                 {21, "    Exit   ", 73}};
  for (const auto& b : buttons) {
    const std::uint8_t attr = b.row == 5 ? 0x70 : 0x2F;
    s.Put(b.row, 68, attr, b.text);
    s.Put(b.row, b.hotCol, static_cast<std::uint8_t>((attr & 0xF0) | 0x0C),
          b.text.substr(static_cast<std::size_t>(b.hotCol - 68), 1));
    s.Put(b.row, 79, 0x10, "\xDC");
    s.Put(b.row + 1, 69, 0x10, std::string(11, '\xDF'));
  }
  return s;
}

// --- The fixture ------------------------------------------------------------------

// What the program showed and held when it read one byte from the keyboard.
struct Moment {
  tui::platform::CellBuffer Screen;
  editor::ListViewState List;
  std::vector<std::string> Names;
  std::size_t Tones = 0;  // speaker events with a frequency so far
};

class ProgramTest : public testing_support::KitFixture<testing_support::WatchingHost> {
 protected:
  ProgramTest() : cd_(dir_.Path()) {}

  void SetUp() override {
    KitFixture::SetUp();
    testing_support::ClearDirectory();
    host.OnKeyRead = [this] {
      NoteFirstWait();
      moments.push_back({host.Screen(), editor::ListView, testing_support::NamesInOrder(), Tones()});
    };
    host.OnPoll = [this](std::uint16_t) { NoteFirstWait(); };
  }
  void TearDown() override {
    editor::MainBar.reset();
    editor::ListView = {};
    testing_support::ClearDirectory();
  }

  // Runs the program to its end and answers its exit code.
  int Run() {
    try {
      editor::RunProgram();
    } catch (const tui::platform::ProgramExit& e) {
      EXPECT_EQ(e.Report, "") << "a planned end";
      return e.Code;
    } catch (const tui::platform::InputExhausted&) {
      ADD_FAILURE() << "the program still waits for input after the script";
      return -1;
    }
  }

  std::string Fon() const { return dir_.File("TELIX.FON"); }
  std::string Bak() const { return dir_.File("TELIX.BAK"); }
  std::string Path() const { return fs::current_path().string() + "/TELIX.FON"; }

  std::size_t Tones() const {
    return static_cast<std::size_t>(std::count_if(host.SpeakerLog.begin(), host.SpeakerLog.end(),
                                                  [](const auto& e) { return e.Hertz != 0; }));
  }

  // Enter picks entry 1 up, each Down carries it one place further.
  void CarryFirstEntry(int steps) {
    host.PushChar('\r');
    for (int i = 0; i < steps; ++i) host.PushExtended(DownScan);
  }
  void QuitWithoutSaving() {
    host.PushChar(Esc);
    host.PushChar('Q');
  }

  // The closing line on row 1, the rest wiped in light grey, the cursor below it.
  void ExpectFarewell() const {
    const std::string line = "Thanks for using the Dialshift from Quillbyte!";
    const std::size_t left = line.size() / 2 + 40 - line.size();
    EXPECT_EQ(host.RowText(1), std::string(left, ' ') + line + std::string(80 - left - line.size(), ' '));
    for (int col = 1; col <= 80; ++col) ASSERT_EQ(host.AttrAt(1, col), 0x1F) << "col " << col;
    for (int row = 2; row <= 25; ++row) {
      EXPECT_EQ(host.RowText(row), std::string(80, ' ')) << "row " << row;
      for (int col = 1; col <= 80; ++col) ASSERT_EQ(host.AttrAt(row, col), 7) << row << "," << col;
    }
    ExpectConsoleUsable();
    EXPECT_EQ(host.CursorRow, 2);
    EXPECT_EQ(host.CursorCol, 1);
    EXPECT_EQ(tui::CurrentAttr, 7);
    EXPECT_EQ(host.ClosingLine, line) << "the line left on the shell's screen";
  }
  void ExpectConsoleUsable() const {
    EXPECT_EQ(host.CursorStart, 6);
    EXPECT_EQ(host.CursorEnd, 7);
    EXPECT_FALSE(tui::Mouse.Visible());
    EXPECT_LT(host.DriverShowLevel, 0) << "the pointer is hidden";
    EXPECT_EQ(editor::MainBar, nullptr);
    EXPECT_EQ(editor::Directory.Count, 0) << "the records are freed";
  }

  std::vector<Moment> moments;
  // The first wait for input: the screen start-up left.
  std::optional<tui::platform::CellBuffer> first;
  int firstCursorStart = 0, firstCursorEnd = 0, firstShowLevel = 0;
  bool firstPointerVisible = false, firstSoundOn = false;

 private:
  void NoteFirstWait() {
    if (first) return;
    first = host.Screen();
    firstCursorStart = host.CursorStart;
    firstCursorEnd = host.CursorEnd;
    firstShowLevel = host.DriverShowLevel;
    firstPointerVisible = tui::Mouse.Visible();
    firstSoundOn = tui::SoundOn;
  }

  testing_support::TempDir dir_;
  testing_support::ChangeDir cd_;
};

// --- Start-up and the switches ------------------------------------------------------

struct SwitchCase {
  const char* tail;
  int videoMode;
  bool driverInstalled;
  bool mono, sound, mouse, driverReset;
};

void PrintTo(const SwitchCase& c, std::ostream* os) {
  *os << "tail \"" << c.tail << "\", video mode " << c.videoMode << (c.driverInstalled ? "" : ", no driver");
}

class ProgramSwitchTest : public ProgramTest, public ::testing::WithParamInterface<SwitchCase> {};

TEST_P(ProgramSwitchTest, StartUpFollowsTheSwitchesAndTheDisplay) {
  const SwitchCase& c = GetParam();
  host.Tail = c.tail;
  host.StartVideoMode = c.videoMode;
  host.MouseInstalled = c.driverInstalled;
  host.DriverShowLevel = -7;  // tells whether the driver was reset
  const std::string file = DemoFile(demo::EntryCount);
  WriteFile(Fon(), file);
  // A press on entry 5 and a click on the Exit button; without the mouse they pass unseen.
  host.PushMouse(10, 20, LeftButton, 3);
  host.PushMouse(10, 20, 0, 3);  // a pause before the next press
  host.PushMouse(21, 72, LeftButton, 2);
  host.PushMouse(21, 72, 0);
  if (!c.mouse) host.PushChar(Esc);  // with the mouse, the click has opened the dialog
  host.PushChar('Q');

  EXPECT_EQ(Run(), 0);
  ASSERT_TRUE(first);
  const std::uint8_t bar = c.mono ? MonoBar : ColourBar;
  EXPECT_EQ(FirstScreen(file, demo::EntryCount, bar, c.sound, Path()).Differences(*first), "");
  EXPECT_EQ(editor::BarAttr, bar);
  EXPECT_EQ(editor::CarryAttr, c.mono ? MonoBar : 95);
  EXPECT_EQ(firstSoundOn, c.sound);
  EXPECT_EQ(tui::Mouse.Present, c.mouse);
  EXPECT_EQ(firstPointerVisible, c.mouse);
  EXPECT_EQ(firstShowLevel, c.mouse ? 0 : c.driverReset ? -1 : -7);
  if (!c.driverReset) {
    EXPECT_EQ(host.DriverShowLevel, -7) << "the driver is never called";
  }
  if (!c.mouse) {
    EXPECT_EQ(host.PollCount, 0);
  }
  ASSERT_FALSE(moments.empty());
  EXPECT_EQ(moments.back().List.CursorLine, c.mouse ? 5 : 1) << "the press on entry 5";
  EXPECT_FALSE(moments.back().List.Carrying);
  EXPECT_EQ(ReadFile(Fon()), file);
  ExpectFarewell();
}

INSTANTIATE_TEST_SUITE_P(
    Run, ProgramSwitchTest,
    ::testing::Values(
        // tail, video mode, driver installed, then mono, sound, mouse used, driver reset
        SwitchCase{"", 3, true, false, true, true, true},
        SwitchCase{" /mono /ns /nm", 3, true, true, false, false, false},
        SwitchCase{" /NSX", 3, true, false, false, true, true},
        SwitchCase{" /NMONO", 3, true, false, true, false, false},  // holds /NM but not /MONO
        SwitchCase{" /MONO", 3, true, true, true, true, true},
        SwitchCase{"", 7, true, true, true, true, true},  // a monochrome display
        SwitchCase{"", 3, false, false, true, false, true}));  // no mouse driver

TEST_F(ProgramTest, NoSoundSwitchKeepsEveryCueSilentUntilF2) {
  host.Tail = " /NS";
  WriteFile(Fon(), DemoFile(30));
  CarryFirstEntry(1);
  host.PushChar('\r');          // drop: no fall cue either
  host.PushExtended(F2Scan);    // the cues on
  host.PushExtended(DownScan);  // a click
  QuitWithoutSaving();

  EXPECT_EQ(Run(), 0);
  // Bytes read: Enter, NUL 80, Enter, NUL 60 (F2), NUL 80, Esc, Q.
  ASSERT_EQ(moments.size(), 10u);
  EXPECT_EQ(moments[5].Tones, 0u) << "nothing sounded before F2";
  EXPECT_EQ(testing_support::CellText(moments[6].Screen, 17, 68, 11), " Sound Off ");
  const auto click = std::find_if(host.SpeakerLog.begin(), host.SpeakerLog.end(),
                                  [](const auto& e) { return e.Hertz != 0; });
  ASSERT_NE(click, host.SpeakerLog.end());
  EXPECT_EQ(click->Hertz, 100u) << "the first sound is the click of the step after F2";
}

// --- The first screen -----------------------------------------------------------------

class ProgramFirstScreenTest : public ProgramTest, public ::testing::WithParamInterface<int> {};

TEST_P(ProgramFirstScreenTest, MatchesTheLayoutCellByCell) {
  const int count = GetParam();
  const std::string file = DemoFile(count);
  WriteFile(Fon(), file);
  QuitWithoutSaving();

  EXPECT_EQ(Run(), 0);
  ASSERT_TRUE(first);
  EXPECT_EQ(FirstScreen(file, count, ColourBar, true, Path()).Differences(*first), "");
  EXPECT_EQ(firstCursorStart, 20) << "the text cursor is hidden";
  EXPECT_EQ(firstCursorEnd, 0);
  EXPECT_TRUE(firstPointerVisible);
  EXPECT_EQ(firstShowLevel, 0);
  ASSERT_FALSE(moments.empty());
  EXPECT_EQ(moments[0].List.VisibleRows, std::min(count, 18));
  EXPECT_EQ(moments[0].List.TopLine, 1);
  EXPECT_EQ(moments[0].List.CursorLine, 1);
  EXPECT_FALSE(moments[0].List.Carrying);
  EXPECT_EQ(moments[0].List.HighlightAttr, ColourBar);
}

// A full directory, a page exactly, and short ones whose lower rows keep the frame's fill.
INSTANTIATE_TEST_SUITE_P(Run, ProgramFirstScreenTest, ::testing::Values(96, 18, 17, 5, 1));

// --- The exit dialog through the main loop ------------------------------------------

class ProgramSaveTest : public ProgramTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(ProgramSaveTest, SaveChangesBacksUpAndWritesTheNewOrder) {
  const fs::path name = GetParam();
  const std::string file = DemoFile(40);
  WriteFile(name, file);
  CarryFirstEntry(2);
  host.PushChar('\r');
  host.PushChar(Esc);
  host.PushChar('S');

  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(ReadFile(Bak()), file) << "the backup is the old file";
  std::vector<int> order = {2, 3, 1};
  for (int k = 4; k <= 40; ++k) order.push_back(k);
  EXPECT_EQ(ReadFile(name), Reordered(file, order));
  // The file keeps its own name: no second directory file beside it.
  int fonFiles = 0;
  for (const auto& e : fs::directory_iterator(fs::current_path()))
    if (demo::UpperCase(e.path().filename().string()) == "TELIX.FON") ++fonFiles;
  EXPECT_EQ(fonFiles, 1);
  EXPECT_TRUE(host.ScriptEmpty());
  ExpectFarewell();
}

INSTANTIATE_TEST_SUITE_P(Run, ProgramSaveTest, ::testing::Values("TELIX.FON", "telix.fon"));

TEST_F(ProgramTest, QuitWithoutSavingLeavesTheFileUntouched) {
  const std::string file = DemoFile(40);
  WriteFile(Fon(), file);
  CarryFirstEntry(3);
  QuitWithoutSaving();

  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(ReadFile(Fon()), file);
  EXPECT_FALSE(fs::exists(Bak()));
  ExpectFarewell();
}

class ProgramAbortTest : public ProgramTest, public ::testing::WithParamInterface<std::uint8_t> {};

TEST_P(ProgramAbortTest, ReturnsToTheListAsItWas) {
  const std::string file = DemoFile(40);
  WriteFile(Fon(), file);
  CarryFirstEntry(1);
  host.PushChar(Esc);
  host.PushChar(GetParam());  // Abort, or Esc in the dialog
  QuitWithoutSaving();

  EXPECT_EQ(Run(), 0);
  // Bytes read: Enter, NUL 80, Esc (the dialog), the answer, Esc (the dialog again), Q.
  ASSERT_EQ(moments.size(), 7u);
  const Moment& before = moments[3];
  const Moment& after = moments[5];
  EXPECT_EQ(after.List.CursorLine, 2);
  EXPECT_TRUE(after.List.Carrying) << "the entry is still carried";
  EXPECT_EQ(after.List.HighlightAttr, before.List.HighlightAttr);
  EXPECT_EQ(after.List.TopLine, before.List.TopLine);
  EXPECT_EQ(after.Names, before.Names);
  EXPECT_EQ(after.Screen.Cells(), before.Screen.Cells()) << "the dialog left the screen as it was";
  EXPECT_EQ(ReadFile(Fon()), file);
  EXPECT_FALSE(fs::exists(Bak()));
}

INSTANTIATE_TEST_SUITE_P(Run, ProgramAbortTest, ::testing::Values(std::uint8_t{'A'}, Esc));

// --- Failures -----------------------------------------------------------------------

class ProgramLoadFailureTest : public ProgramTest, public ::testing::WithParamInterface<std::optional<int>> {};

TEST_P(ProgramLoadFailureTest, EndsWithCodeOneOnAnEmptyScreen) {
  if (GetParam()) WriteFile(Fon(), DemoFile(*GetParam()));
  host.PushChar('\r');  // closes the message

  EXPECT_EQ(Run(), 1);
  for (int row = 1; row <= 25; ++row) {
    EXPECT_EQ(host.RowText(row), std::string(80, ' ')) << "row " << row << ": no farewell line";
    for (int col = 1; col <= 80; ++col) ASSERT_EQ(host.AttrAt(row, col), 7) << row << "," << col;
  }
  EXPECT_EQ(host.CursorStart, 6);
  EXPECT_EQ(host.CursorEnd, 7);
  EXPECT_FALSE(tui::Mouse.Visible());
  EXPECT_LT(host.DriverShowLevel, 0);
  ASSERT_EQ(moments.size(), 1u) << "one key for the message, none for a main loop";
  EXPECT_FALSE(fs::exists(Bak()));
}

// A missing file, and one whose header counts no entries.
INSTANTIATE_TEST_SUITE_P(Run, ProgramLoadFailureTest, ::testing::Values(std::nullopt, std::optional<int>(0)));

enum class BackupBlock { FileServiceRefuses, DirectoryInTheWay };

void PrintTo(BackupBlock b, std::ostream* os) {
  *os << (b == BackupBlock::FileServiceRefuses ? "the file service refuses" : "a directory in the way");
}

class ProgramBackupFailureTest : public ProgramTest, public ::testing::WithParamInterface<BackupBlock> {};

TEST_P(ProgramBackupFailureTest, QuitButDontSaveEndsWithTheFileUnchanged) {
  const std::string file = DemoFile(25);
  WriteFile(Fon(), file);
  if (GetParam() == BackupBlock::FileServiceRefuses) {
    // Refused as a full or read-only disk would refuse it.
    host.SetFileServices(std::make_unique<testing_support::FaultyFiles>(
        std::vector<testing_support::FaultyFiles::Fault>{{tui::platform::FileOp::CreateTemporaryBeside, ".BAK"}, {tui::platform::FileOp::Create, ".BAK"}}));
  } else {
    // The copy would go into TELIX.BAK/, where a directory holds the name TELIX.FON.
    fs::create_directories(fs::path(Bak()) / "TELIX.FON");
  }
  CarryFirstEntry(2);
  host.PushChar(Esc);
  host.PushChar('S');
  host.PushChar('Q');  // Quit but don't save

  EXPECT_EQ(Run(), 0);
  ASSERT_FALSE(moments.empty());
  const auto& box = moments.back().Screen;
  const std::string shown = testing_support::CellText(box, 1, 1, tui::platform::ScreenCellCount);
  EXPECT_NE(shown.find("Could not create backup file of TELIX.FON"), std::string::npos);
  EXPECT_EQ(ReadFile(Fon()), file);
  if (GetParam() == BackupBlock::FileServiceRefuses) {
    EXPECT_FALSE(fs::exists(Bak()));
  } else {
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(Bak())) left.push_back(e.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"TELIX.FON"}) << "no half-made copy stays behind";
    EXPECT_TRUE(fs::is_directory(fs::path(Bak()) / "TELIX.FON"));
  }
  ExpectFarewell();
}

INSTANTIATE_TEST_SUITE_P(Run, ProgramBackupFailureTest,
                         ::testing::Values(BackupBlock::FileServiceRefuses, BackupBlock::DirectoryInTheWay));

}  // namespace
