// The real program as people start it now: with no terminal at all for the help,
// the version, a mistake, a listing and a sort; in a pseudo-terminal on a directory
// or a file named on the command line; and the mouse's wheel and the scroll bar's
// arrows as a terminal reports them.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "end_to_end/program_run.h"
#include "support/detached_run.h"
#include "support/text_lines.h"

namespace {

using testing_support::Lines;

using namespace program_run;
using testing_support::RunDetached;
namespace fs = std::filesystem;


bool HasControlBytes(const std::string& text) {
  for (char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if ((b < 0x20 && b != '\n' && b != '\t') || b == 0x7F) return true;
  }
  return false;
}

// --- No terminal at all -----------------------------------------------------------

TEST(CommandLineNoTerminalTest, HelpAndVersionNeedNoTerminal) {
  for (const char* help : {"--help", "-h", "/?"}) {
    SCOPED_TRACE(help);
    const auto run = RunDetached(Program, {help});
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_EQ(run.Out.rfind("Usage: dialshift [/MONO] [/NS] [/NM] [DIRECTORY | FILE]\n", 0), 0u) << run.Out;
    for (const char* part : {"--list", "--sort ORDER", "/NM", "F5, F6, F7", "Backspace", "Ctrl+Y", "Ctrl+F", "F3",
                             "man dialshift", DIALSHIFT_DOC_DIR "/README.md", "Examples:", "203", "128+n", "ESCDELAY",
                             "NO_COLOR", "COLORTERM", "DIALSHIFT_COLORS", "shortened"})
      EXPECT_NE(run.Out.find(part), std::string::npos) << part;
    for (const std::string& line : Lines(run.Out)) EXPECT_LE(line.size(), 80u) << line;
    EXPECT_FALSE(HasControlBytes(run.Out)) << "no escape codes";
    EXPECT_EQ(run.Err, "");
  }
  const auto version = RunDetached(Program, {"--version"});
  EXPECT_EQ(version.ExitCode, 0);
  EXPECT_EQ(version.Out, "dialshift 3.01\nLicence: MIT (see " DIALSHIFT_DOC_DIR "/copyright)\n");
  EXPECT_EQ(version.Err, "");
}

TEST(CommandLineNoTerminalTest, AMistakeIsOneLineOnStandardErrorAndExitCodeTwo) {
  const auto run = RunDetached(Program, {"--colour", "x"});
  EXPECT_EQ(run.ExitCode, 2);
  EXPECT_EQ(run.Out, "");
  EXPECT_EQ(run.Err, "dialshift: unknown option '--colour' (try 'dialshift --help')\n");
}

TEST(CommandLineNoTerminalTest, ListAndSortRunWithoutATerminalAndTheFullScreenNeedsOne) {
  testing_support::TempDir dir;
  fs::copy_file(DemoFile, dir.Path() / "TELIX.FON");
  const std::string original = ReadFile(DemoFile);

  const auto list = RunDetached(Program, {"--list", dir.Path().string()});
  EXPECT_EQ(list.ExitCode, 0);
  EXPECT_EQ(list.Err, "");
  EXPECT_EQ(Lines(list.Out).size(), 96u);
  EXPECT_EQ(Lines(list.Out)[0], "1\tTHE ELECTRONIC CROSSROADS\t" + Lines(list.Out)[0].substr(28));
  EXPECT_FALSE(HasControlBytes(list.Out));

  const auto sort = RunDetached(Program, {"--sort", "name"}, dir.Path().string());
  EXPECT_EQ(sort.ExitCode, 0);
  EXPECT_EQ(sort.Out + sort.Err, "");
  EXPECT_EQ(ReadFile(dir.Path() / "TELIX.BAK"), original);
  const std::string sorted = ReadFile(dir.Path() / "TELIX.FON");
  EXPECT_EQ(sorted.size(), original.size());
  EXPECT_NE(sorted, original);

  // Standard output that takes nothing: the listing fails, and says so.
  const auto full = RunDetached(Program, {"--list"}, dir.Path().string(), "/dev/full");
  EXPECT_EQ(full.ExitCode, 1);
  EXPECT_EQ(full.Err, "dialshift: the list could not be written to standard output\n");

  const auto screen = RunDetached(Program, {dir.Path().string()});
  EXPECT_EQ(screen.ExitCode, 1);
  EXPECT_NE(screen.Err.find("needs a terminal"), std::string::npos) << screen.Err;
  EXPECT_EQ(ReadFile(dir.Path() / "TELIX.FON"), sorted) << "untouched";
}

// Standard streams closed at the start: a listing that has nowhere to go still says
// so, and a sort with all three closed saves as ever, no file of it standing where
// a stream was.
TEST(CommandLineNoTerminalTest, ClosedStandardStreamsStayClosed) {
  testing_support::TempDir dir;
  fs::copy_file(DemoFile, dir.Path() / "TELIX.FON");
  const std::string original = ReadFile(DemoFile);
  const std::string where = dir.Path().string();
  const auto list = RunDetached("/bin/sh", {"-c", "exec \"$0\" --list \"$1\" >&-", Program, where});
  EXPECT_EQ(list.ExitCode, 1);
  EXPECT_EQ(list.Err, "dialshift: the list could not be written to standard output\n");

  const auto sort = RunDetached("/bin/sh", {"-c", "exec \"$0\" --sort name \"$1\" <&- >&- 2>&-", Program, where});
  EXPECT_EQ(sort.ExitCode, 0);
  EXPECT_EQ(ReadFile(dir.Path() / "TELIX.BAK"), original);
  EXPECT_EQ(ReadFile(dir.Path() / "TELIX.FON").size(), original.size());
  EXPECT_EQ(DirectoryNames(where), (std::set<std::string>{"TELIX.BAK", "TELIX.FON"}));
}

// --- A directory or a file named -----------------------------------------------------

class CommandLinePtyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directory(home.Path() / "telix");
    fs::copy_file(DemoFile, home.Path() / "telix" / "TELIX.FON");
    fs::copy_file(DemoFile, home.Path() / "telix" / "OTHER.FON");
    fs::create_directory(home.Path() / "elsewhere");
    original = ReadFile(DemoFile);
  }

  std::unique_ptr<PtySession> Start(std::vector<std::string> args, const std::string& file = "") {
    PtyOptions options;
    options.Args = std::move(args);
    options.Cwd = (home.Path() / "elsewhere").string();
    auto s = PtySession::Start(Program, options);
    if (!s) return nullptr;
    const bool shown = s->WaitFor(
        [&](const VtermScreen& v) { return CursorEntry(v) == 1 && v.ScreenContains("Exit") && v.RowText(2).find(file) != std::string::npos; },
        Patience);
    if (!shown) {
      ADD_FAILURE() << "the list did not show; row 2: " << s->Screen().RowText(2);
      return nullptr;
    }
    if (!s->WaitIdle(Patience)) {
      ADD_FAILURE() << "the program never waited for its first key";
      return nullptr;
    }
    return s;
  }

  void Send(PtySession& s, const std::string& bytes, const std::function<bool(const VtermScreen&)>& effect,
            const char* what) {
    s.Type(bytes, Patience);
    EXPECT_TRUE(s.WaitFor(effect, Patience)) << "no effect of " << what << "; cursor on " << CursorEntry(s.Screen())
                                             << ", top " << TopEntry(s.Screen());
  }

  // Entry 1 carried to place 3 with the keys, then Save Changes.
  void CarryAndSave(PtySession& s) {
    Send(s, "\r", [](const VtermScreen& v) { return CarryMarkerShown(v); }, "Enter");
    Send(s, "\x1b[B", [](const VtermScreen& v) { return CursorEntry(v) == 2; }, "Down");
    Send(s, "\x1b[B", [](const VtermScreen& v) { return CursorEntry(v) == 3; }, "Down");
    Send(s, "\r", [](const VtermScreen& v) { return !CarryMarkerShown(v); }, "Enter");
    Send(s, "\x1b", [](const VtermScreen& v) { return v.ScreenContains("You are about to exit"); }, "Esc");
    s.Type("s", Patience);
    EXPECT_EQ(s.WaitForExit(Patience), 0);
  }

  // The demo's entries with entry 1 moved to place 3.
  std::string Carried() const {
    const std::size_t e = demo::EntrySize, h = demo::HeaderSize;
    return original.substr(0, h) + original.substr(h + e, 2 * e) + original.substr(h, e) + original.substr(h + 3 * e);
  }

  testing_support::TempDir home;
  std::string original;
};

TEST_F(CommandLinePtyTest, ADirectoryOpensAndSavesTheTelixFonInIt) {
  const std::string dir = (home.Path() / "telix").string();
  auto s = Start({dir}, dir + "/TELIX.FON");
  ASSERT_TRUE(s);
  CarryAndSave(*s);
  EXPECT_EQ(ReadFile(home.Path() / "telix" / "TELIX.FON"), Carried());
  EXPECT_EQ(ReadFile(home.Path() / "telix" / "TELIX.BAK"), original);
  EXPECT_EQ(ReadFile(home.Path() / "telix" / "OTHER.FON"), original);
  EXPECT_TRUE(DirectoryNames((home.Path() / "elsewhere").string()).empty()) << "nothing in the current directory";
}

TEST_F(CommandLinePtyTest, AFileOpensWhateverItsNameWithItsBackupBesideIt) {
  const std::string file = (home.Path() / "telix" / "OTHER.FON").string();
  auto s = Start({"/NS", file}, file);
  ASSERT_TRUE(s);
  CarryAndSave(*s);
  EXPECT_EQ(ReadFile(file), Carried());
  EXPECT_EQ(ReadFile(home.Path() / "telix" / "OTHER.BAK"), original);
  EXPECT_EQ(ReadFile(home.Path() / "telix" / "TELIX.FON"), original);
  EXPECT_FALSE(fs::exists(home.Path() / "telix" / "TELIX.BAK"));
}

// --- The wheel and the arrows --------------------------------------------------------

class MouseE2eTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFile(dir.Path() / "TELIX.FON", MakeDirectory(200, false));
    s = StartProgram(dir.Path().string());
  }
  void TearDown() override {
    if (!s) return;
    s->Type("\x1b", Patience);
    if (s->WaitFor([](const VtermScreen& v) { return v.ScreenContains("You are about to exit"); }, Patience))
      s->Type("q", Patience);
    EXPECT_EQ(s->WaitForExit(Patience), 0);
  }

  void Send(const std::string& bytes, const std::function<bool(const VtermScreen&)>& effect, const char* what) {
    s->Type(bytes, Patience);
    EXPECT_TRUE(s->WaitFor(effect, Patience)) << "no effect of " << what << "; cursor on " << CursorEntry(s->Screen())
                                              << ", top " << TopEntry(s->Screen());
  }
  // Sends what must change nothing, and waits until the program is idle again.
  void SendAndSettle(const std::string& bytes) {
    s->Type(bytes, Patience);
    EXPECT_TRUE(WaitIdle(*s, Patience));
  }
  int Top() const { return TopEntry(s->Screen()); }
  // A press on the cell, held until the top has moved by Lines, and the release: the
  // lines the top moved by in all, and how long the first Lines took by the test's
  // clock, from before the press to the screen that showed them.
  struct Held {
    int Lines;
    std::chrono::milliseconds Took;
  };
  Held Hold(int row, int lines) {
    EXPECT_TRUE(WaitIdle(*s, Patience));
    const int before = Top();
    const std::string at = ";66;" + std::to_string(row);
    const auto pressed = std::chrono::steady_clock::now();
    s->Send("\x1b[<0" + at + "M");
    EXPECT_TRUE(s->WaitFor([&](const VtermScreen& v) { return std::abs(TopEntry(v) - before) >= lines; }, Patience))
        << "the hold did not repeat";
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - pressed);
    s->Send("\x1b[<0" + at + "m");
    // Waiting for input again once the button is up: the repeat has stopped.
    EXPECT_TRUE(WaitIdle(*s, Patience)) << "the repeat went on after the release";
    return {std::abs(Top() - before), took};
  }

  testing_support::TempDir dir;
  std::unique_ptr<PtySession> s;
};

TEST_F(MouseE2eTest, TheWheelScrollsOverTheListOnlyAndNotDuringADrag) {
  ASSERT_TRUE(s);
  Send("\x1b[<65;20;10M", [](const VtermScreen& v) { return TopEntry(v) == 4; }, "a notch down over the list");
  Send("\x1b[<65;66;15M\x1b[<65;66;15M", [](const VtermScreen& v) { return TopEntry(v) == 10; },
       "two notches over the scroll bar");
  Send("\x1b[<64;40;20M", [](const VtermScreen& v) { return TopEntry(v) == 7; }, "a notch up");
  EXPECT_EQ(CursorEntry(s->Screen()), 10) << "the cursor kept to its entry";

  // Over the buttons and the title bar: nothing, and no button pressed.
  SendAndSettle("\x1b[<65;72;9M\x1b[<65;70;5M\x1b[<64;10;1M");
  EXPECT_EQ(Top(), 7);
  EXPECT_EQ(CursorEntry(s->Screen()), 10);
  EXPECT_FALSE(CarryMarkerShown(s->Screen())) << "Up/Down not pressed";

  // During a drag with the button held: nothing; the entry drops where it was.
  const std::string name = NameAt(s->Screen(), 8);
  Send("\x1b[<0;20;8M", [](const VtermScreen& v) { return CursorEntry(v) == 9 && CarryMarkerShown(v); }, "press");
  SendAndSettle("\x1b[<65;20;8M\x1b[<65;20;8M\x1b[<64;20;8M");
  EXPECT_EQ(Top(), 7);
  Send("\x1b[<0;20;8m", [](const VtermScreen& v) { return !CarryMarkerShown(v); }, "release");
  EXPECT_EQ(Top(), 7);
  EXPECT_EQ(CursorEntry(s->Screen()), 9);
  EXPECT_EQ(NameAt(s->Screen(), 8), name);
}

TEST_F(MouseE2eTest, AQuickClickOnAnArrowScrollsOneLineAndAHoldRepeatsAtAPace) {
  ASSERT_TRUE(s);
  for (int page = 1; page <= 5; ++page)
    Send("\x1b[6~", [page](const VtermScreen& v) { return TopEntry(v) == 1 + 18 * page; }, "PgDn");

  // Press and release in one read: still one line.
  Send("\x1b[<0;66;23M\x1b[<0;66;23m", [](const VtermScreen& v) { return TopEntry(v) == 92; }, "a click on the down arrow");
  const Held down = Hold(23, 10);
  Send("\x1b[<2;66;6M\x1b[<2;66;6m", [&](const VtermScreen& v) { return TopEntry(v) == 92 + down.Lines - 1; },
       "a click on the up arrow");
  const Held up = Hold(6, 10);
  // A line at once, the next after 300 ms, then one every 33 ms: ten lines take at
  // least 300 + 8 x 33 ms, however busy the machine (a slow one only takes longer).
  // As fast as the frames go, they would take 150 ms.
  for (const Held& held : {down, up}) {
    EXPECT_GE(held.Took, std::chrono::milliseconds(550));
    EXPECT_GE(held.Lines, 10);
  }
  std::printf("[ measured ] ten lines of a hold came after %lld ms down and %lld ms up (%d and %d lines in all)\n",
              static_cast<long long>(down.Took.count()), static_cast<long long>(up.Took.count()), down.Lines, up.Lines);
}

}  // namespace
