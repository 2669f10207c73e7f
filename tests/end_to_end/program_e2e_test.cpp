// The real program in an 80x25 pseudo-terminal, read back through libvterm as a
// user would see it: the first screen cell by cell, carrying entries with the keys
// and with the mouse, sorting, saving, and the ways out (a failed load, SIGTERM),
// each leaving the terminal as it was found; an entry held below the list.
#include <signal.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "editor/directory_layout.h"
#include "end_to_end/program_run.h"
#include "support/file_bytes.h"
#include "support/pty_session.h"
#include "support/temp_dir.h"
#include "tools/demo_directory.h"
#include "tui/platform/cp437.h"

namespace {

using testing_support::PtyOptions;
using testing_support::PtySession;
using testing_support::VtermCell;
using testing_support::VtermScreen;

using program_run::DemoFile;
using program_run::Patience;
using program_run::Program;
using editor::EntrySize;
using editor::HeaderSize;
using testing_support::ReadFile;

std::vector<std::string> Records(const std::string& file) {
  std::vector<std::string> records;
  for (std::size_t at = HeaderSize; at + EntrySize <= file.size(); at += EntrySize)
    records.push_back(file.substr(at, EntrySize));
  return records;
}

// The entries' order as the editor changes it: the entry at From goes to To.
void MoveEntry(std::vector<std::string>& order, int from, int to) {
  const std::string moved = order[static_cast<std::size_t>(from - 1)];
  order.erase(order.begin() + (from - 1));
  order.insert(order.begin() + (to - 1), moved);
}

// One expected screen cell: a code page 437 code in a PC attribute.
struct PcCell {
  std::uint8_t Code = ' ';
  std::uint8_t Attr = 31;
};

bool Shows(const VtermCell& cell, const PcCell& want) {
  const char32_t glyph = want.Code == 0 ? U' ' : tui::platform::Cp437ToUnicode(want.Code);
  return cell.Glyph == glyph && testing_support::IsPcColour(cell.Fg, want.Attr & 0x0F) &&
         testing_support::IsPcColour(cell.Bg, (want.Attr >> 4) & 0x07) && cell.Blink == ((want.Attr & 0x80) != 0);
}

std::string Describe(const VtermCell& cell) {
  std::ostringstream out;
  out << "U+" << std::hex << static_cast<unsigned>(cell.Glyph) << std::dec << " fg "
      << (cell.Fg.Indexed ? cell.Fg.Index : -1) << " bg " << (cell.Bg.Indexed ? cell.Bg.Index : -1)
      << (cell.Blink ? " blink" : "");
  return out.str();
}

// The whole 80x25 screen as the program should draw it.
class ExpectedScreen {
 public:
  ExpectedScreen() { Fill(1, 1, 25, 80, ' ', 31); }

  void Put(int row, int col, std::uint8_t code, std::uint8_t attr) { cells_[Index(row, col)] = {code, attr}; }
  void Write(int row, int col, std::uint8_t attr, const std::string& bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i)
      Put(row, col + static_cast<int>(i), static_cast<std::uint8_t>(bytes[i]), attr);
  }
  void Fill(int top, int left, int height, int width, std::uint8_t code, std::uint8_t attr) {
    for (int r = top; r < top + height; ++r)
      for (int c = left; c < left + width; ++c) Put(r, c, code, attr);
  }
  const PcCell& At(int row, int col) const { return cells_[Index(row, col)]; }

  // The differences, at most a few, for a failure message.
  std::string Differences(const VtermScreen& screen, int limit = 12) const {
    std::ostringstream out;
    int found = 0;
    for (int r = 1; r <= 25; ++r)
      for (int c = 1; c <= 80; ++c)
        if (!Shows(screen.CellAt(r, c), At(r, c)) && found++ < limit)
          out << "(" << r << "," << c << "): shows " << Describe(screen.CellAt(r, c)) << ", wanted code "
              << int(At(r, c).Code) << " attr " << int(At(r, c).Attr) << "\n";
    return out.str();
  }
  bool Matches(const VtermScreen& screen) const {
    for (int r = 1; r <= 25; ++r)
      for (int c = 1; c <= 80; ++c)
        if (!Shows(screen.CellAt(r, c), At(r, c))) return false;
    return true;
  }

 private:
  static std::size_t Index(int row, int col) { return static_cast<std::size_t>((row - 1) * 80 + (col - 1)); }
  std::array<PcCell, 2000> cells_{};
};

std::string RightAligned(unsigned n, std::size_t width) {
  std::string digits = std::to_string(n);
  return std::string(width - digits.size(), ' ') + digits;
}

// Entry N's list line, 64 cells from column 2, as the header's columns lay it out.
std::string ListLine(const std::string& record, int n, bool marker) {
  const auto times = static_cast<unsigned>(static_cast<std::uint8_t>(record[64]) |
                                           static_cast<std::uint8_t>(record[65]) << 8);
  std::string line(1, marker ? '\x10' : ' ');
  line += RightAligned(static_cast<unsigned>(n), 3) + " ";
  line += record.substr(0, 25) + " ";
  line += record.substr(25, 17) + " ";
  line += record.substr(58, 2) + "-" + record.substr(60, 2) + "-" + record.substr(62, 2) + " ";
  line += RightAligned(times, 5) + " ";
  return line;
}

constexpr std::uint8_t ListAttr = 30, BarAttr = 79, CarryAttr = 95;

// The main screen with the page starting at entry 1, the cursor on CursorLine
// (drawn in CursorAttr) and the Up/Down button selected.
ExpectedScreen MainScreen(const std::vector<std::string>& order, const std::string& path, int cursorLine,
                          std::uint8_t cursorAttr) {
  ExpectedScreen s;
  s.Write(1, 1, 112, "\xF0 Dialshift v3.01");
  s.Fill(1, 18, 1, 63, ' ', 112);
  const int shown = static_cast<int>(path.size());
  s.Fill(2, 1, 1, 80, ' ', 12);
  s.Write(2, shown / 2 + 40 - shown + 1, 12, path);

  // The double-line frame.
  s.Put(3, 1, 0xC9, 31);
  s.Fill(3, 2, 1, 64, 0xCD, 31);
  s.Put(3, 66, 0xBB, 31);
  s.Fill(4, 1, 20, 1, 0xBA, 31);
  s.Fill(4, 66, 20, 1, 0xBA, 31);
  s.Put(24, 1, 0xC8, 31);
  s.Fill(24, 2, 1, 64, 0xCD, 31);
  s.Put(24, 66, 0xBC, 31);

  s.Write(4, 2, 28, " No. BBS Name                  BBS Number        Last On  Times");
  s.Write(5, 2, 28,
          " " + std::string(3, '\xC4') + " " + std::string(25, '\xC4') + " " + std::string(17, '\xC4') +
              " " + std::string(8, '\xC4') + " " + std::string(5, '\xC4'));

  for (int n = 1; n <= 18; ++n) {
    const bool cursor = n == cursorLine;
    const std::uint8_t attr = cursor ? cursorAttr : ListAttr;
    s.Write(5 + n, 2, attr, ListLine(order[static_cast<std::size_t>(n - 1)], n, attr == CarryAttr));
  }

  // The scroll bar, its thumb at the cursor line's place.
  const int count = static_cast<int>(order.size());
  const int thumb = std::max(1, static_cast<int>((cursorLine - 1) * 1600 / (count - 1) / 100));
  s.Put(6, 66, 0x1E, 112);
  s.Fill(7, 66, 16, 1, 0xB0, 23);
  s.Put(thumb + 6, 66, 0x07, 113);
  s.Put(23, 66, 0x1F, 112);

  struct ButtonLook {
    int Row;
    const char* Label;
  };
  const ButtonLook buttons[] = {{5, "  ~Up/Down  "}, {9, "    ~Name   "}, {11, "  ~Last On  "},
                                {13, "   ~Times   "}, {17, " ~Sound Off "}, {21, "    E~xit   "}};
  for (const ButtonLook& b : buttons) {
    const std::string label = b.Label;
    const std::size_t hot = label.find('~');
    const std::string visible = label.substr(0, hot) + label.substr(hot + 1);
    const std::uint8_t attr = b.Row == 5 ? 0x70 : 0x2F;
    s.Write(b.Row, 68, attr, visible);
    s.Put(b.Row, 68 + static_cast<int>(hot), static_cast<std::uint8_t>(visible[hot]), (attr & 0xF0) | 0x0C);
    s.Put(b.Row, 79, 0xDC, 0x10);
    s.Fill(b.Row + 1, 69, 1, 11, 0xDF, 0x10);
  }
  return s;
}

using testing_support::ExpectGivenBack;

class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    original = ReadFile(DemoFile);
    ASSERT_EQ(original.size(), HeaderSize + 96 * EntrySize);
    std::filesystem::copy_file(DemoFile, dir.Path() / "TELIX.FON");
    path = (std::filesystem::canonical(dir.Path()) / "TELIX.FON").string();
  }

  std::unique_ptr<PtySession> Start(std::vector<std::string> args = {}) {
    PtyOptions options;
    options.Args = std::move(args);
    options.Cwd = dir.Path().string();
    options.ShellScreen = testing_support::ShellLines;
    return PtySession::Start(Program, options);
  }

  // Waits until the screen is Expected and the program waits for the next key; on a
  // timeout reports where it differs.
  static void WaitForScreen(PtySession& s, const ExpectedScreen& expected) {
    if (!s.WaitFor([&](const VtermScreen& screen) { return expected.Matches(screen); }, Patience))
      ADD_FAILURE() << "the screen differs:\n" << expected.Differences(s.Screen());
    EXPECT_TRUE(s.WaitIdle(Patience)) << "the program did not wait for a key";
  }

  // Sends one key or mouse report and waits for its effect: the program drops
  // what is typed ahead while it is busy.
  static void SendAndWait(PtySession& s, const std::string& bytes,
                          const std::function<bool(const VtermScreen&)>& effect, const char* what) {
    s.Type(bytes, Patience);
    EXPECT_TRUE(s.WaitFor(effect, Patience)) << "no effect of " << what;
  }

  // The exit dialog, then Save Changes by its hot letter; the farewell line is left
  // below the shell's.
  static void SaveAndLeave(PtySession& s) {
    SendAndWait(s, "\x1b", [](const VtermScreen& v) { return v.ScreenContains("You are about to exit the Dialshift"); },
                "Esc");
    s.Type("s", Patience);
    EXPECT_EQ(s.WaitForExit(Patience), 0);
    ExpectGivenBack(s, "Thanks for using the Dialshift from Quillbyte!");
  }

  // Entry 1 picked up with Enter, carried down three lines, dropped at place 4, and
  // Order changed to match.
  void CarryEntryOneToFour(PtySession& s, std::vector<std::string>& order) const {
    SendAndWait(s, "\r", [](const VtermScreen& v) { return v.GlyphOn(6, 2, U'►', 5); }, "Enter");
    for (int row = 7; row <= 9; ++row)
      SendAndWait(s, "\x1b[B", [row](const VtermScreen& v) { return v.GlyphOn(row, 2, U'►', 5); }, "Down");
    SendAndWait(s, "\r", [](const VtermScreen& v) { return v.GlyphOn(9, 2, U' ', 4); }, "Enter");
    MoveEntry(order, 1, 4);
    WaitForScreen(s, MainScreen(order, path, 4, BarAttr));
  }

  testing_support::TempDir dir;
  std::string original;
  std::string path;
};

TEST_F(ProgramTest, CarriesEntriesWithKeysAndMouseAndSavesThatOrder) {
  auto s = Start();
  ASSERT_TRUE(s);
  std::vector<std::string> order = Records(original);
  WaitForScreen(*s, MainScreen(order, path, 1, BarAttr));
  EXPECT_TRUE(PtySession::RawMode(s->Settings()));
  EXPECT_FALSE(s->Screen().CursorVisible());
  EXPECT_EQ(s->Screen().MouseMode(), 2) << "clicks and drags reported";

  CarryEntryOneToFour(*s, order);

  // Entry 3 pressed with the mouse, dragged to the row of entry 7, released there.
  SendAndWait(*s, "\x1b[<0;20;8M", [](const VtermScreen& v) { return v.GlyphOn(8, 2, U'►', 5); }, "press");
  SendAndWait(*s, "\x1b[<32;20;12M", [](const VtermScreen& v) { return v.GlyphOn(12, 2, U'►', 5); }, "drag");
  MoveEntry(order, 3, 7);
  SendAndWait(*s, "\x1b[<0;20;12m", [](const VtermScreen& v) { return v.GlyphOn(12, 2, U' ', 4); }, "release");
  WaitForScreen(*s, MainScreen(order, path, 7, BarAttr));

  SaveAndLeave(*s);
  const std::string saved = ReadFile(path);
  EXPECT_EQ(saved.substr(0, HeaderSize), original.substr(0, HeaderSize));
  EXPECT_TRUE(Records(saved) == order) << "the saved order is not the one carried to";
  EXPECT_EQ(saved.size(), original.size());
  EXPECT_EQ(ReadFile(dir.Path() / "TELIX.BAK"), original) << "the backup is the file as it was";
}

// The name order as the sort makes it: upper-cased, NULs as blanks, blank names last.
std::string NameKey(const std::string& record) {
  std::string key = record.substr(0, 25);
  bool blank = true;
  for (char& c : key) {
    if (c == '\0') c = ' ';
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != ' ') blank = false;
  }
  return blank ? std::string(1, '\xFF') : key;
}

// The names on the list rows as their code page 437 bytes, read back from the glyphs.
std::vector<std::string> ShownNameKeys(const VtermScreen& screen) {
  std::vector<std::string> keys;
  for (int row = 6; row <= 23; ++row) {
    std::string name(EntrySize, ' ');
    for (int col = 7; col <= 31; ++col)
      name[static_cast<std::size_t>(col - 7)] =
          static_cast<char>(tui::platform::UnicodeToCp437(screen.CellAt(row, col).Glyph).value_or('?'));
    keys.push_back(NameKey(name));
  }
  return keys;
}

TEST_F(ProgramTest, SortsByNameAndSavesTheSortedOrder) {
  auto s = Start();
  ASSERT_TRUE(s);
  const std::vector<std::string> records = Records(original);
  WaitForScreen(*s, MainScreen(records, path, 1, BarAttr));

  std::vector<std::string> keys;
  for (const std::string& r : records) keys.push_back(NameKey(r));
  std::sort(keys.begin(), keys.end());
  const std::vector<std::string> firstPage(keys.begin(), keys.begin() + 18);
  SendAndWait(*s, "\x1b[15~",
              [&](const VtermScreen& v) {
                return !v.ScreenContains("Please Wait") && ShownNameKeys(v) == firstPage &&
                       v.GlyphOn(6, 2, U' ', 4) && v.CellAt(6, 4).Glyph == U' ' && v.CellAt(6, 5).Glyph == U'1';
              },
              "F5");

  SaveAndLeave(*s);
  const std::string saved = ReadFile(path);
  ASSERT_EQ(saved.size(), original.size());
  EXPECT_EQ(saved.substr(0, HeaderSize), original.substr(0, HeaderSize));
  std::vector<std::string> savedRecords = Records(saved);
  std::vector<std::string> savedKeys;
  for (const std::string& r : savedRecords) savedKeys.push_back(NameKey(r));
  EXPECT_EQ(savedKeys, keys) << "not saved in name order";
  std::vector<std::string> before = records;
  std::sort(before.begin(), before.end());
  std::sort(savedRecords.begin(), savedRecords.end());
  EXPECT_TRUE(savedRecords == before) << "the saved records are not the original ones";
  EXPECT_EQ(ReadFile(dir.Path() / "TELIX.BAK"), original);
}

TEST_F(ProgramTest, ASortByMistakeIsUndoneAndTheHandOrderSaved) {
  auto s = Start();
  ASSERT_TRUE(s);
  std::vector<std::string> order = Records(original);
  WaitForScreen(*s, MainScreen(order, path, 1, BarAttr));

  // Entry 1 carried to place 4 by hand.
  CarryEntryOneToFour(*s, order);

  // F5 by mistake, then Backspace (the DEL byte terminals send): the hand order is
  // back, the cursor on the entry it was on; the sort is redone and undone again.
  const auto sorted = [](const VtermScreen& v) {
    return !v.ScreenContains("Please Wait") && program_run::CursorEntry(v) == 1 && v.GlyphOn(6, 2, U' ', 4);
  };
  SendAndWait(*s, "\x1b[15~", sorted, "F5");
  s->Send("\x7f");
  WaitForScreen(*s, MainScreen(order, path, 4, BarAttr));
  SendAndWait(*s, "\x19", [](const VtermScreen& v) { return program_run::CursorEntry(v) == 1; }, "Ctrl+Y");
  s->Send("\x1b\x7f");  // Alt+Backspace
  WaitForScreen(*s, MainScreen(order, path, 4, BarAttr));

  SaveAndLeave(*s);
  const std::string saved = ReadFile(path);
  EXPECT_EQ(saved.substr(0, HeaderSize), original.substr(0, HeaderSize));
  EXPECT_TRUE(Records(saved) == order) << "the saved order is not the hand order";
  EXPECT_EQ(ReadFile(dir.Path() / "TELIX.BAK"), original);
}

TEST_F(ProgramTest, FindsAnEntryInNineHundredNinetyNine) {
  std::string file = demo::MakeDirectoryOf(999);
  for (int place : {300, 700})
    demo::PutField(file, HeaderSize + static_cast<std::size_t>(place - 1) * EntrySize, 25, "Zz Needle " + std::to_string(place), '\0');
  int holders = 0;
  for (const std::string& record : Records(file))
    if (NameKey(record).find("NEEDLE") != std::string::npos) ++holders;
  ASSERT_EQ(holders, 2);
  testing_support::WriteFile(dir.Path() / "TELIX.FON", file);
  auto s = Start();
  ASSERT_TRUE(s);
  ASSERT_TRUE(s->WaitFor([](const VtermScreen& v) { return program_run::CursorEntry(v) == 1 && v.ScreenContains("Exit"); },
                         Patience));
  const auto onNeedle = [](int place) {
    return [place](const VtermScreen& v) {
      return !v.ScreenContains("Find:") && program_run::CursorEntry(v) == place &&
             program_run::Cells(v, *program_run::CursorRow(v), 7, 19) == "Zz Needle " + std::to_string(place);
    };
  };

  // Ctrl+F, the text typed one key at a time as the field shows it, and Enter.
  SendAndWait(*s, "\x06", [](const VtermScreen& v) { return v.ScreenContains("Find:"); }, "Ctrl+F");
  const std::string text = "nEEdle";
  for (std::size_t i = 1; i <= text.size(); ++i) {
    const std::string typed = "Find: " + text.substr(0, i);
    SendAndWait(*s, text.substr(i - 1, 1), [&typed](const VtermScreen& v) { return v.ScreenContains(typed); },
                "a character");
  }
  SendAndWait(*s, "\r", onNeedle(300), "Enter");
  EXPECT_EQ(program_run::TopEntry(s->Screen()), 300);
  // F3 goes on to the next one, and round past the end to the first again.
  SendAndWait(*s, "\x1bOR", onNeedle(700), "F3");
  SendAndWait(*s, "\x1bOR", onNeedle(300), "F3 again");

  // A text nobody holds is said so.
  SendAndWait(*s, "\x06", [](const VtermScreen& v) { return v.ScreenContains("Find:"); }, "Ctrl+F");
  for (const std::string typed : {"Find: %", "Find: %%"})
    SendAndWait(*s, "%", [&typed](const VtermScreen& v) { return v.ScreenContains(typed); }, "%");
  SendAndWait(*s, "\r", [](const VtermScreen& v) { return v.ScreenContains("No entry holds %%."); }, "Enter");
  SendAndWait(*s, "\r", [](const VtermScreen& v) { return !v.ScreenContains("No entry holds"); }, "OK");
  EXPECT_EQ(program_run::CursorEntry(s->Screen()), 300);

  // Quit without saving: the file as it was.
  SendAndWait(*s, "\x1b", [](const VtermScreen& v) { return v.ScreenContains("You are about to exit the Dialshift"); },
              "Esc");
  s->Send("q");
  EXPECT_EQ(s->WaitForExit(Patience), 0);
  EXPECT_EQ(ReadFile(dir.Path() / "TELIX.FON"), file);
}

TEST_F(ProgramTest, AnEntryHeldBelowTheListGoesOnDownWithNoMoreReports) {
  // Silent, so no cue paces the steps: the program polls the held button and draws.
  auto s = Start({"/NS"});
  ASSERT_TRUE(s);
  ASSERT_TRUE(s->WaitFor([](const VtermScreen& v) { return program_run::CursorEntry(v) == 1 && v.ScreenContains("Exit"); },
                         Patience));
  ASSERT_TRUE(s->WaitIdle(Patience));
  SendAndWait(*s, "\x1b[<0;20;8M",
              [](const VtermScreen& v) { return program_run::CursorEntry(v) == 3 && program_run::CarryMarkerShown(v); },
              "the press on entry 3");
  // The pointer below the list and held still there: the entry goes on down and the
  // list scrolls, with nothing more from the mouse, to the last entry; there the
  // program waits for the mouse without spinning.
  SendAndWait(*s, "\x1b[<32;20;25M",
              [](const VtermScreen& v) { return program_run::CursorEntry(v) == 96 && program_run::TopEntry(v) == 79; },
              "the pointer held below the list");
  EXPECT_LT(program_run::IdleCpu(*s), 0.2) << "held at the end, the program spins";
  SendAndWait(*s, "\x1b[<0;20;25m", [](const VtermScreen& v) { return !program_run::CarryMarkerShown(v); },
              "the release");
}

TEST_F(ProgramTest, LoadFailureEndsWithCodeOneAndLeavesItsReason) {
  std::filesystem::remove(dir.Path() / "TELIX.FON");
  auto s = Start();
  ASSERT_TRUE(s);
  ASSERT_TRUE(s->WaitForText("The file TELIX.FON does not exist!", Patience)) << s->Screen().RowText(9);
  s->Type("\r", Patience);
  EXPECT_EQ(s->WaitForExit(Patience), 1);
  // The box's two lines on one.
  ExpectGivenBack(*s, "The file TELIX.FON does not exist! You must be in the directory which contains the Telix "
                      "phone file you wish to edit.");
  EXPECT_FALSE(std::filesystem::exists(dir.Path() / "TELIX.FON"));
  EXPECT_FALSE(std::filesystem::exists(dir.Path() / "TELIX.BAK"));
}

TEST_F(ProgramTest, SigtermLeavesTheFileAndGivesTheTerminalBack) {
  auto s = Start();
  ASSERT_TRUE(s);
  WaitForScreen(*s, MainScreen(Records(original), path, 1, BarAttr));
  s->Signal(SIGTERM);
  EXPECT_EQ(s->WaitForExit(Patience), 128 + SIGTERM);
  EXPECT_FALSE(s->KilledBySignal()) << "it ended itself, after restoring";
  ExpectGivenBack(*s, "");
  EXPECT_EQ(ReadFile(path), original);
  EXPECT_FALSE(std::filesystem::exists(dir.Path() / "TELIX.BAK"));
}

}  // namespace
