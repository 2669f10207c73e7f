// The real program, once, in two real terminal emulators, xterm and st, on a virtual
// X display (Xvfb), typed at and clicked on with xdotool as a user would: cursor
// keys, End and Ctrl+End in the forms each terminal sends, a mouse drag, the help
// box in the 256-colour palette's brown, the save, and the shell's screen given back.
// xterm runs twice: as xterm-256color, and at TERM=xterm (Debian's default, whose
// terminfo entry says 8 colours), where the help box must be the same brown.
// Screenshots are kept under the build directory (artefacts/real_terminals/) for a
// person to look at; the checks here are on their pixels and on the saved file.
//
// Run once, in the plain build: the sanitized build has nothing to add here.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "end_to_end/program_run.h"
#include "support/idle_marks.h"

namespace {

using namespace program_run;
using namespace std::chrono_literals;
using editor::EntrySize;
using editor::HeaderSize;

const std::filesystem::path Artefacts = DIALSHIFT_BINARY_DIR "/artefacts/real_terminals";

// A process of the test's own, ended by its id when the object goes.
class Spawned {
 public:
  Spawned(const std::vector<std::string>& args, int outputFd = -1, int errorFd = -1) {
    std::vector<std::string> copy = args;
    std::vector<char*> argv;
    for (auto& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
      if (outputFd >= 0) dup2(outputFd, STDOUT_FILENO);
      if (errorFd >= 0) dup2(errorFd, STDERR_FILENO);
      execvp(argv[0], argv.data());
      _exit(127);
    }
  }
  ~Spawned() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  Spawned(const Spawned&) = delete;
  Spawned& operator=(const Spawned&) = delete;
  pid_t Pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
};

// Runs a command to its end; its standard output.
std::string RunTool(const std::vector<std::string>& args) {
  int out[2];
  if (pipe(out) != 0) return "";
  std::string text;
  {
    Spawned child(args, out[1]);
    close(out[1]);
    char buffer[512];
    ssize_t n;
    while ((n = read(out[0], buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(n));
    close(out[0]);
    waitpid(child.Pid(), nullptr, 0);
  }
  return text;
}

bool Installed(const char* tool) { return !RunTool({"sh", "-c", std::string("command -v ") + tool}).empty(); }

// A screenshot as RGB pixels.
struct Picture {
  int Width = 0, Height = 0;
  std::vector<std::uint8_t> Rgb;
  std::uint32_t At(int x, int y) const {
    const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(Width) + static_cast<std::size_t>(x)) * 3;
    return std::uint32_t{Rgb[i]} << 16 | std::uint32_t{Rgb[i + 1]} << 8 | Rgb[i + 2];
  }
  // The share of the rectangle's pixels that have colour Rgb.
  double Share(int x0, int y0, int x1, int y1, std::uint32_t rgb) const {
    long hits = 0, all = 0;
    for (int y = y0; y < y1 && y < Height; ++y)
      for (int x = x0; x < x1 && x < Width; ++x, ++all) hits += At(x, y) == rgb;
    return all == 0 ? 0 : static_cast<double>(hits) / static_cast<double>(all);
  }
};

// Reads a binary PPM (P6, maxval 255), as ImageMagick writes it.
Picture ReadPpm(const std::string& path) {
  Picture p;
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int maxval = 0;
  in >> magic >> p.Width >> p.Height >> maxval;
  in.get();
  if (magic != "P6" || maxval != 255 || p.Width <= 0 || p.Height <= 0) return {};
  p.Rgb.resize(static_cast<std::size_t>(p.Width) * static_cast<std::size_t>(p.Height) * 3);
  in.read(reinterpret_cast<char*>(p.Rgb.data()), static_cast<std::streamsize>(p.Rgb.size()));
  return p;
}

using testing_support::IdleMarks;

// Waits until the terminal, which logs all it is sent, was sent the program's
// announcement of a wait for input that Holds.
bool WaitForIdleMark(const std::string& log, const std::function<bool(const IdleMarks&)>& holds) {
  return testing_support::WaitForIdleMarks(log, holds, Patience);
}

struct Emulator {
  const char* Name;
  std::vector<std::string> Command;  // the terminal, up to the command it runs
  std::vector<std::string> LogTo;    // the options that log what it is sent, to a file after them
  int Border;                        // pixels between the window's edge and the cells
};

void PrintTo(const Emulator& e, std::ostream* out) { *out << e.Name; }

class RealTerminal : public ::testing::TestWithParam<Emulator> {
 protected:
  void SetUp() override {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "run once, in the plain build";
#endif
    for (const char* tool : {"Xvfb", "xdotool", "import", GetParam().Command[0].c_str()})
      ASSERT_TRUE(Installed(tool)) << tool << " is missing: make deps installs it";
    std::filesystem::create_directories(Artefacts);
    setenv("LC_ALL", "C.UTF-8", 1);
    StartDisplay();
  }

  void StartDisplay() {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    // Xvfb picks a free display and writes its number to the descriptor given.
    xvfb_ = std::make_unique<Spawned>(std::vector<std::string>{"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen",
                                                               "0", "1024x768x24", "-nolisten", "tcp", "-noreset"});
    close(fds[1]);
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    ASSERT_FALSE(number.empty()) << "Xvfb did not start";
    setenv("DISPLAY", (":" + number).c_str(), 1);
    // The number can come before the server takes clients; a terminal started then
    // gives up at once. A client that gets the screen's size shows it is ready (and
    // -noreset keeps the server from resetting when that client leaves).
    for (int tries = 0; tries < 100; ++tries) {
      if (!RunTool({"xdotool", "getdisplaygeometry"}).empty()) return;
      std::this_thread::sleep_for(50ms);
    }
    FAIL() << "the X server on :" << number << " takes no clients";
  }

  // The window of the terminal, once it is mapped.
  std::string Window(pid_t pid) {
    for (int tries = 0; tries < 100; ++tries) {
      std::string id = RunTool({"xdotool", "search", "--onlyvisible", "--pid", std::to_string(pid)});
      if (const auto nl = id.find('\n'); nl != std::string::npos) return id.substr(0, nl);
      std::this_thread::sleep_for(50ms);
    }
    return "";
  }

  // Screenshots until Shows holds on one (the terminal draws in its own time), at
  // most for a few seconds; the last one is kept under Name.
  template <typename Condition>
  Picture ShotWhen(const std::string& window, const std::string& name, Condition shows) {
    Picture p;
    const auto until = std::chrono::steady_clock::now() + 5s;
    do {
      p = Shot(window, name);
      if (p.Width > 0 && shows(p)) break;
      std::this_thread::sleep_for(100ms);
    } while (std::chrono::steady_clock::now() < until);
    return p;
  }

  Picture Shot(const std::string& window, const std::string& name) {
    const std::string png = (Artefacts / (std::string(GetParam().Name) + "-" + name + ".png")).string();
    const std::string ppm = (Artefacts / "last.ppm").string();
    RunTool({"import", "-window", window, png});
    RunTool({"import", "-window", window, "-depth", "8", ppm});
    return ReadPpm(ppm);
  }

  // The pixel at the middle of a cell, and a cell's rectangle.
  int X(const Picture& p, int col) const { return Border() + (2 * col - 1) * CellWidth(p) / 2; }
  int Y(const Picture& p, int row) const { return Border() + (2 * row - 1) * CellHeight(p) / 2; }
  int Border() const { return GetParam().Border; }
  int CellWidth(const Picture& p) const { return (p.Width - 2 * Border()) / 80; }
  int CellHeight(const Picture& p) const { return (p.Height - 2 * Border()) / 25; }

  std::unique_ptr<Spawned> xvfb_;
  testing_support::TempDir dir_;
};

TEST_P(RealTerminal, KeysAMouseDragThe256ColourLookAndTheScreenGivenBack) {
  constexpr int Count = 30;
  const std::string old = MakeDirectory(Count, true);
  WriteFile(dir_.File("TELIX.FON"), old);
  // The shell's part: two lines, the program (its process id noted), its exit code.
  const std::string script = dir_.File("run.sh");
  WriteFile(script, "cd '" + dir_.Path().string() + "'\nprintf '$ cd ~/telix\\n$ dialshift\\n'\n" +
                        "sh -c 'echo $$ > pid; exec \"$0\" /NS' '" + Program + "'\necho \"EXIT=$?\" > code\n" +
                        "cat code\nsleep 60\n");
  // The terminal logs what it is sent, the program's announcements among it.
  const std::string log = dir_.File("terminal.log");
  setenv("DIALSHIFT_IDLE_MARKS", "1", 1);
  std::vector<std::string> command = GetParam().Command;
  command.insert(command.end(), GetParam().LogTo.begin(), GetParam().LogTo.end());
  command.push_back(log);
  command.insert(command.end(), {"-e", "sh", script});
  // What the terminal says on its standard error (st complains there of every
  // sequence it does not know).
  const std::string complaints = dir_.File("terminal.err");
  const int errorFd = open(complaints.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  Spawned terminal(command, -1, errorFd);
  close(errorFd);
  const std::string window = Window(terminal.Pid());
  ASSERT_FALSE(window.empty()) << "no window";
  RunTool({"xdotool", "windowfocus", "--sync", window});

  pid_t program = -1;
  for (int tries = 0; tries < 100 && program <= 0; ++tries) {
    std::ifstream(dir_.File("pid")) >> program;
    if (program <= 0) std::this_thread::sleep_for(50ms);
  }
  ASSERT_GT(program, 0) << "the program did not start";
  ASSERT_TRUE(WaitForIdleMark(log, [](const IdleMarks& m) { return m.Count > 0; })) << "the program never waited for a key";
  // The list on the 256-colour palette's blue (19, #0000AF), the cursor bar on its red.
  const auto listBlue = [this](const Picture& q) {
    return q.Share(X(q, 8), Y(q, 10) - 2, X(q, 60), Y(q, 20), 0x0000AF) > 0.5;
  };
  const auto barRed = [this](const Picture& q) { return q.At(X(q, 3), Y(q, 6) - CellHeight(q) / 3) == 0xAF0000u; };
  Picture p = ShotWhen(window, "1-list", [&](const Picture& q) { return listBlue(q) && barRed(q); });
  ASSERT_GT(p.Width, 0);
  EXPECT_TRUE(listBlue(p)) << "the list is not blue";
  EXPECT_TRUE(barRed(p)) << "the cursor bar is not red";

  // Each action awaited: the terminal has passed it on and the program, having read
  // it, waits again. It drops what is typed while it is busy.
  const auto act = [&](const std::vector<std::string>& xdotool) {
    const std::uint64_t before = testing_support::IdleMarksIn(ReadFile(log)).InputRead;
    std::vector<std::string> args{"xdotool"};
    args.insert(args.end(), xdotool.begin(), xdotool.end());
    RunTool(args);
    EXPECT_TRUE(WaitForIdleMark(log, [before](const IdleMarks& m) { return m.InputRead > before; }))
        << "the program did not read " << xdotool[0] << " " << xdotool.back() << " and wait again";
  };
  const auto key = [&](const char* name) { act({"key", name}); };

  // Entry 3 carried with the keys to the page's last row (End): place 18.
  std::vector<int> order;
  for (int k = 1; k <= Count; ++k) order.push_back(k);
  const auto move = [&order](int from, int to) {
    const int moved = order[static_cast<std::size_t>(from - 1)];
    order.erase(order.begin() + (from - 1));
    order.insert(order.begin() + (to - 1), moved);
  };
  for (const char* name : {"Down", "Down", "Return", "End", "Return"}) key(name);
  move(3, 18);
  // Back to the first entry (st sends Ctrl+Home as Home: the page's first row, the
  // same entry here), and it carried to the end with Ctrl+End.
  for (const char* name : {"ctrl+Home", "Return", "ctrl+End", "Return"}) key(name);
  move(1, Count);
  p = Shot(window, "2-keys");
  // The view shows entries 13 to 30: the one on the second row (place 14) dragged
  // with the mouse to the fifth row (place 17).
  // A move with no button held is no report (the program asks for presses and drags).
  RunTool({"xdotool", "mousemove", "--window", window, std::to_string(X(p, 20)), std::to_string(Y(p, 7))});
  act({"mousedown", "1"});
  for (int row = 8; row <= 10; ++row)
    act({"mousemove", "--window", window, std::to_string(X(p, 20)), std::to_string(Y(p, row))});
  p = Shot(window, "3-drag");
  act({"mouseup", "1"});
  move(14, 17);

  key("F1");
  // The help box (rows 2 to 23, columns 5 to 74) on brown (130, #AF5F00), not the
  // theme's yellow.
  const auto helpBrown = [this](const Picture& q) {
    return q.Share(X(q, 6), Y(q, 3), X(q, 73), Y(q, 22), 0xAF5F00) > 0.4;
  };
  p = ShotWhen(window, "4-help", helpBrown);
  EXPECT_TRUE(helpBrown(p)) << "the help box is not brown";
  key("Escape");
  key("Escape");
  p = Shot(window, "5-exit-dialog");
  RunTool({"xdotool", "key", "s"});  // the program ends
  for (int tries = 0; tries < 200 && !std::filesystem::exists(dir_.File("code")); ++tries)
    std::this_thread::sleep_for(50ms);
  // The shell's screen again: none of the program's colours is left.
  const auto givenBack = [](const Picture& q) { return q.Share(0, 0, q.Width, q.Height, 0x0000AF) == 0.0; };
  p = ShotWhen(window, "6-given-back", givenBack);
  EXPECT_EQ(ReadFile(dir_.File("code")), "EXIT=0\n");
  EXPECT_TRUE(givenBack(p)) << "the program's screen is still shown";
  EXPECT_EQ(ReadFile(complaints).find("2026"), std::string::npos)
      << "the terminal complained of the sync marks:\n" << ReadFile(complaints);

  std::string expected = old.substr(0, HeaderSize);
  for (int k : order) expected += old.substr(HeaderSize + EntrySize * static_cast<std::size_t>(k - 1), EntrySize);
  EXPECT_TRUE(ReadFile(dir_.File("TELIX.FON")) == expected) << "the saved order is not the one the keys and the mouse made";
}

INSTANTIATE_TEST_SUITE_P(
    Emulators, RealTerminal,
    ::testing::Values(Emulator{"xterm",
                               {"xterm", "-geometry", "80x25+0+0", "-tn", "xterm-256color", "-fa", "DejaVu Sans Mono",
                                "-fs", "11"},
                               {"-l", "-lf"},
                               2},
                      Emulator{"xterm_TERM_xterm",
                               {"xterm", "-geometry", "80x25+0+0", "-tn", "xterm", "-fa", "DejaVu Sans Mono", "-fs",
                                "11"},
                               {"-l", "-lf"},
                               2},
                      Emulator{"st", {"st", "-g", "80x25+0+0", "-f", "DejaVu Sans Mono:pixelsize=15"}, {"-o"}, 2}),
    [](const ::testing::TestParamInfo<Emulator>& info) { return std::string(info.param.Name); });

}  // namespace
