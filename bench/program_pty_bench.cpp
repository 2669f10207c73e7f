// The real program in a pseudo-terminal, measured as a user meets it: the time
// from start to the first complete screen (the demo directory and a full one of
// 999 entries), the bytes written to the terminal for a cursor step, a page down
// and a sort, and the processor time used while idle and while a mouse button is
// held on the list.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "support/pty_session.h"
#include "support/temp_dir.h"
#include "tools/demo_directory.h"

namespace {

using testing_support::PtyOptions;
using testing_support::PtySession;
using testing_support::VtermScreen;
using Clock = std::chrono::steady_clock;

const std::string Program = DIALSHIFT_BINARY_DIR "/dialshift";
constexpr PtySession::Millis Patience{20000};

// The demo directory, or one of Count entries made the same way.
std::string DirectoryOf(int count) {
  if (count == demo::EntryCount) return demo::MakeDemoDirectory();
  std::string file = demo::MakeDemoDirectory().substr(0, demo::HeaderSize);
  file[6] = static_cast<char>(count & 0xFF);
  file[7] = static_cast<char>(count >> 8);
  demo::Sequence random(0x0D1A1u);
  for (int k = 1; k <= count; ++k) file += demo::MakeEntry(random, k);
  return file;
}

bool CellIs(const VtermScreen& screen, int row, int col, char32_t glyph, int bgIndex) {
  const auto cell = screen.CellAt(row, col);
  return cell.Glyph == glyph && cell.Bg.Indexed && cell.Bg.Index == bgIndex;
}

// The main screen is complete: the last list line, the scroll bar's arrows, the
// cursor bar on entry 1 and the last button drawn.
bool MainScreenComplete(const VtermScreen& v) {
  return v.RowText(21).find("Exit") != std::string::npos && CellIs(v, 6, 2, U' ', 1) &&
         v.CellAt(23, 66).Glyph == U'▼' && v.CellAt(6, 66).Glyph == U'▲' && v.CellAt(23, 5).Glyph == U'8';
}

class Session {
 public:
  explicit Session(int count) {
    std::ofstream(dir_.File("TELIX.FON"), std::ios::binary) << DirectoryOf(count);
  }
  // Starts the program; the time until its first complete screen.
  double Start() {
    PtyOptions options;
    options.Cwd = dir_.Path().string();
    options.Args = {"/NS"};
    const auto begin = Clock::now();
    pty_ = PtySession::Start(Program, options);
    if (!pty_ || !pty_->WaitFor(MainScreenComplete, Patience)) return -1;
    return std::chrono::duration<double>(Clock::now() - begin).count();
  }
  PtySession& Pty() { return *pty_; }

  // Reads the program's output until it has been quiet for a while.
  void Settle(PtySession::Millis quiet = PtySession::Millis(200)) {
    std::size_t seen = pty_->Output().size();
    auto lastChange = Clock::now();
    const auto until = Clock::now() + Patience;
    while (Clock::now() - lastChange < quiet && Clock::now() < until) {
      pty_->WaitFor([](const VtermScreen&) { return false; }, PtySession::Millis(20));
      if (pty_->Output().size() != seen) {
        seen = pty_->Output().size();
        lastChange = Clock::now();
      }
    }
  }

  // The bytes the program writes for one key, from the key to quiet output.
  long BytesFor(const std::string& key, const std::function<bool(const VtermScreen&)>& effect) {
    Settle();
    const std::size_t before = pty_->Output().size();
    pty_->Send(key);
    if (!pty_->WaitFor(effect, Patience)) return -1;
    Settle();
    return static_cast<long>(pty_->Output().size() - before);
  }

  // Keeps reading the terminal for Seconds; the CPU time the program used meanwhile.
  double CpuOver(double seconds) {
    const double before = pty_->CpuSeconds();
    const auto until = Clock::now() + std::chrono::duration<double>(seconds);
    while (Clock::now() < until) pty_->WaitFor([](const VtermScreen&) { return false; }, PtySession::Millis(50));
    return pty_->CpuSeconds() - before;
  }

 private:
  testing_support::TempDir dir_;
  std::unique_ptr<PtySession> pty_;
};

void BM_StartToFirstScreen(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  for (auto _ : state) {
    Session session(count);
    const double seconds = session.Start();
    if (seconds < 0) {
      state.SkipWithError("the main screen did not come up");
      return;
    }
    state.SetIterationTime(seconds);
  }
  state.counters["entries"] = count;
}
BENCHMARK(BM_StartToFirstScreen)->Arg(96)->Arg(999)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_BytesPerCommand(benchmark::State& state) {
  long step = 0, page = 0, sort = 0;
  for (auto _ : state) {
    Session session(demo::EntryCount);
    if (session.Start() < 0) {
      state.SkipWithError("the main screen did not come up");
      return;
    }
    step = session.BytesFor("\x1b[B", [](const VtermScreen& v) { return CellIs(v, 7, 2, U' ', 1); });
    page = session.BytesFor("\x1b[6~", [](const VtermScreen& v) {
      return v.CellAt(7, 4).Glyph == U'2' && v.CellAt(7, 5).Glyph == U'0' && CellIs(v, 7, 2, U' ', 1);
    });
    sort = session.BytesFor("\x1b[15~", [](const VtermScreen& v) {
      return !v.ScreenContains("Please Wait") && v.CellAt(6, 4).Glyph == U' ' && v.CellAt(6, 5).Glyph == U'1' &&
             CellIs(v, 6, 2, U' ', 1);
    });
  }
  state.counters["step_bytes"] = static_cast<double>(step);
  state.counters["pgdn_bytes"] = static_cast<double>(page);
  state.counters["sort_bytes"] = static_cast<double>(sort);
}
BENCHMARK(BM_BytesPerCommand)->Iterations(1)->Unit(benchmark::kMillisecond);

constexpr double CpuWindow = 10.0;

void BM_CpuIdle(benchmark::State& state) {
  double cpu = 0;
  for (auto _ : state) {
    Session session(demo::EntryCount);
    if (session.Start() < 0) {
      state.SkipWithError("the main screen did not come up");
      return;
    }
    session.Settle();
    cpu = session.CpuOver(CpuWindow);
    state.SetIterationTime(CpuWindow);
  }
  state.counters["cpu_ms_per_10s"] = cpu * 1e3;
  state.counters["cpu_percent"] = cpu / CpuWindow * 100;
}
BENCHMARK(BM_CpuIdle)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

void BM_CpuMouseHeldOnList(benchmark::State& state) {
  double cpu = 0;
  for (auto _ : state) {
    Session session(demo::EntryCount);
    if (session.Start() < 0) {
      state.SkipWithError("the main screen did not come up");
      return;
    }
    session.Pty().Send("\x1b[<0;20;8M");
    if (!session.Pty().WaitFor([](const VtermScreen& v) { return CellIs(v, 8, 2, U'►', 5); }, Patience)) {
      state.SkipWithError("the press did not pick the entry up");
      return;
    }
    session.Settle();
    cpu = session.CpuOver(CpuWindow);
    state.SetIterationTime(CpuWindow);
    session.Pty().Send("\x1b[<0;20;8m");
  }
  state.counters["cpu_ms_per_10s"] = cpu * 1e3;
  state.counters["cpu_percent"] = cpu / CpuWindow * 100;
}
BENCHMARK(BM_CpuMouseHeldOnList)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
