// The real program inside tmux, as a user runs it in a terminal multiplexer: keys
// sent through tmux reach it, what it draws shows in the pane, and the order it
// saves is the one the keys made.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "editor/directory_layout.h"
#include "end_to_end/program_run.h"
#include "support/file_bytes.h"
#include "support/idle_marks.h"
#include "support/temp_dir.h"
#include "support/text_lines.h"

namespace {

using testing_support::Lines;

using program_run::DemoFile;
using program_run::Program;
using editor::EntrySize;
using editor::HeaderSize;
using testing_support::ReadFile;

std::string Quoted(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

std::string Run(const std::string& command) {
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    std::size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    pclose(pipe);
  }
  return out;
}

bool TmuxInstalled() { return Run("command -v tmux >/dev/null 2>&1 && echo yes") == "yes\n"; }

// A tmux server of the test's own (its own socket, no user configuration), killed
// at the end whatever happens.
class TmuxServer {
 public:
  TmuxServer() : socket_("dialshift-e2e-" + std::to_string(getpid()) + "-" + std::to_string(++serial_)) {}
  ~TmuxServer() {
    // The server leaves its socket behind when killed.
    std::string socket = Tmux("display-message -p '#{socket_path}'");
    while (!socket.empty() && socket.back() == '\n') socket.pop_back();
    Tmux("kill-server");
    if (socket.find(socket_) != std::string::npos) {
      std::error_code ignored;
      std::filesystem::remove(socket, ignored);
    }
  }
  TmuxServer(const TmuxServer&) = delete;
  TmuxServer& operator=(const TmuxServer&) = delete;

  // Whatever the test's own environment: the pane's shell is /bin/sh, not the
  // user's login shell (none, nologin, for a user such as nobody), and the server,
  // the pane and the program in it speak UTF-8.
  std::string Tmux(const std::string& args) const {
    return Run("env -u TMUX LC_ALL=C.UTF-8 SHELL=/bin/sh tmux -L " + socket_ + " -f /dev/null " + args + " 2>&1");
  }
  std::string Capture() const { return Tmux("capture-pane -p -t main"); }
  // With the colours, as SGR sequences.
  std::string CaptureColours() const { return Tmux("capture-pane -p -e -t main"); }

  // Polls the pane until Condition holds on its text; false after Timeout.
  template <typename Condition>
  bool WaitFor(Condition condition, bool colours = false,
               std::chrono::milliseconds timeout = std::chrono::milliseconds(15000)) const {
    const auto until = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      if (condition(colours ? CaptureColours() : Capture())) return true;
      if (std::chrono::steady_clock::now() >= until) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
  }

 private:
  static inline int serial_ = 0;
  std::string socket_;
};

// The pane's row (1-based) shows Needle.
bool RowHas(const std::string& capture, int row, const std::string& needle) {
  const auto lines = Lines(capture);
  return static_cast<int>(lines.size()) >= row && lines[static_cast<std::size_t>(row - 1)].find(needle) != std::string::npos;
}

TEST(Tmux, KeysSentThroughTmuxMoveAnEntryAndTheSaveKeepsIt) {
  if (!TmuxInstalled()) GTEST_SKIP() << "tmux is not installed";
  testing_support::TempDir dir;
  std::filesystem::copy_file(DemoFile, dir.Path() / "TELIX.FON");
  const std::string original = ReadFile(dir.Path() / "TELIX.FON");

  TmuxServer tmux;
  // The shell after the program reports its exit code on the line below the cursor
  // and keeps the pane (and what the program left on it) open. The program starts
  // once the pane's output goes to the log, which so holds all it writes, its
  // announcements of each wait for input among it.
  const std::string go = dir.File("go"), log = dir.File("pane.log");
  ASSERT_EQ(mkfifo(go.c_str(), 0600), 0);
  const std::string command = "cd " + Quoted(dir.Path().string()) + " && read -r _ < go && DIALSHIFT_IDLE_MARKS=1 " +
                              Quoted(Program) + "; echo \"EXIT=$?\"; sleep 60";
  ASSERT_EQ(tmux.Tmux("new-session -d -s main -x 80 -y 25 " + Quoted(command)), "");
  ASSERT_EQ(tmux.Tmux("pipe-pane -t main " + Quoted("cat > " + Quoted(log))), "");
  std::ofstream(go) << "go\n";
  ASSERT_TRUE(tmux.WaitFor([](const std::string& c) { return RowHas(c, 21, "Exit"); }))
      << tmux.Capture();
  // Each key goes once the program has read the one before and waits again: it
  // drops keys typed while it is busy.
  std::uint64_t read = 0;
  const auto waitsAgain = [&log, &read] {
    const bool waits = testing_support::WaitForIdleMarks(
        log, [&read](const testing_support::IdleMarks& m) { return m.Count > 0 && m.InputRead >= read; },
        program_run::Patience);
    read = testing_support::IdleMarksIn(ReadFile(log)).InputRead + 1;
    return waits;
  };
  ASSERT_TRUE(waitsAgain()) << "the program never waited for a key";
  EXPECT_TRUE(RowHas(tmux.Capture(), 1, "Dialshift v3.01"));
  EXPECT_TRUE(RowHas(tmux.Capture(), 7, "  2 X "));

  // One key at a time, each awaited: entry 2 ("X") is picked up on the second
  // line, carried two lines down and dropped at place 4. The first Down shows only
  // in colour: the cursor bar's red background on the second line, one of the 16
  // colours where tmux's TERM is screen, the 256-colour palette's where it is
  // tmux-256color (whose terminfo entry ncurses-term installs).
  struct Step {
    const char* Key;
    int Row;
    const char* Shows;
    bool Colours;
  };
  const bool palette256 = tmux.Tmux("show -gv default-terminal").find("256color") != std::string::npos;
  const Step steps[] = {{"Down", 7, palette256 ? "\x1b[48;5;124m" : "\x1b[41m", true},
                        {"Enter", 7, "\u25BA  2 X ", false},
                        {"Down", 8, "\u25BA  3 X ", false},
                        {"Down", 9, "\u25BA  4 X ", false},
                        {"Enter", 9, "   4 X ", false}};
  for (const Step& step : steps) {
    tmux.Tmux(std::string("send-keys -t main ") + step.Key);
    EXPECT_TRUE(tmux.WaitFor([&](const std::string& c) { return RowHas(c, step.Row, step.Shows); }, step.Colours))
        << "after " << step.Key << ":\n" << tmux.Capture();
    EXPECT_TRUE(waitsAgain()) << "after " << step.Key;
  }
  EXPECT_TRUE(RowHas(tmux.Capture(), 7, "  2 aardvark's burrow"));

  tmux.Tmux("send-keys -t main Escape");
  ASSERT_TRUE(tmux.WaitFor([](const std::string& c) { return c.find("You are about to exit the Dialshift") != std::string::npos; }))
      << tmux.Capture();
  ASSERT_TRUE(waitsAgain()) << "after Escape";
  tmux.Tmux("send-keys -t main s");
  EXPECT_TRUE(tmux.WaitFor([](const std::string& c) { return c.find("EXIT=") != std::string::npos; }))
      << tmux.Capture();
  EXPECT_TRUE(RowHas(tmux.Capture(), 1, "Thanks for using the Dialshift from Quillbyte!")) << tmux.Capture();
  EXPECT_TRUE(RowHas(tmux.Capture(), 2, "EXIT=0")) << "the cursor is left below the farewell line";

  // The saved file: entries 3 and 4 moved up one place, entry 2 now fourth.
  const std::string saved = ReadFile(dir.Path() / "TELIX.FON");
  ASSERT_EQ(saved.size(), original.size());
  auto record = [](const std::string& file, int n) {
    return file.substr(HeaderSize + EntrySize * static_cast<std::size_t>(n - 1), EntrySize);
  };
  EXPECT_EQ(saved.substr(0, HeaderSize + EntrySize), original.substr(0, HeaderSize + EntrySize));
  EXPECT_EQ(record(saved, 2), record(original, 3));
  EXPECT_EQ(record(saved, 3), record(original, 4));
  EXPECT_EQ(record(saved, 4), record(original, 2));
  EXPECT_EQ(saved.substr(HeaderSize + 4 * EntrySize), original.substr(HeaderSize + 4 * EntrySize));
  EXPECT_EQ(ReadFile(dir.Path() / "TELIX.BAK"), original);
}

}  // namespace
