// The cost of carrying: the longest move (entry 1 to entry 999, 998 exchanges and a
// page redraw), one carried step with its scroll, and a mouse drag that redraws the
// page for each row the pointer crosses; and the memory the history of undo takes
// per step. Runs on the headless platform, sound off.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include "editor/commands.h"
#include "editor/directory_file.h"
#include "editor/entry_list.h"
#include "editor/main_screen.h"
#include "editor/order_history.h"
#include "tui/globals.h"
#include "tui/mouse.h"
#include "tui/platform/testing/headless.h"
#include "tui/screen.h"

namespace {

struct MainScreen {
  tui::platform::Headless host;

  explicit MainScreen(int count) {
    tui::platform::UseHost(host);
    tui::DetectVideo();
    tui::StartKit();
    tui::SoundOn = false;
    tui::Mouse.Init(true);
    tui::Mouse.Show();
    editor::ChooseScheme(false);
    editor::DrawMainFrame();
    const std::span<editor::DialEntry> records = editor::NewRecords(count);
    for (int k = 1; k <= count; ++k) {
      editor::DialEntry& entry = records[static_cast<std::size_t>(k - 1)];
      entry.Bytes.fill(' ');
      entry.Bytes[0] = static_cast<std::uint8_t>('A' + k % 26);
    }
    editor::ListView = {};
    editor::ListView.VisibleRows = static_cast<std::int16_t>(count < 18 ? count : 18);
    editor::ListView.HighlightAttr = editor::BarAttr;
    editor::DrawPage(1);
    editor::DrawEntryLine(editor::BarAttr, 1);
    editor::BuildMainBar();
  }
  ~MainScreen() {
    editor::MainBar.reset();
    editor::FreeEntries();
  }
};

void BM_CarryAcrossNineHundredNinetyNineEntries(benchmark::State& state) {
  MainScreen screen(999);
  editor::ToggleCarry();
  bool down = true;
  for (auto _ : state) {
    if (down) {
      editor::ToLastEntry();
    } else {
      editor::ToFirstEntry();
    }
    down = !down;
  }
  state.SetItemsProcessed(state.iterations() * 998);  // exchanges
}
BENCHMARK(BM_CarryAcrossNineHundredNinetyNineEntries);

void BM_CarriedStepWithScroll(benchmark::State& state) {
  MainScreen screen(999);
  editor::ToggleCarry();
  for (auto _ : state) {
    if (editor::ListView.CursorLine == editor::Directory.Count) {
      state.PauseTiming();
      editor::ToFirstEntry();
      state.ResumeTiming();
    }
    editor::StepDown();
  }
}
BENCHMARK(BM_CarriedStepWithScroll);

void BM_ListDragAcrossThePage(benchmark::State& state) {
  MainScreen screen(999);
  for (auto _ : state) {
    state.PauseTiming();
    screen.host.PushMouse(6, 20, tui::platform::LeftButton);
    for (int row = 7; row <= 23; ++row) screen.host.PushMouse(row, 20, tui::platform::LeftButton, 2);
    screen.host.PushMouse(23, 20, 0);
    state.ResumeTiming();
    editor::MainBar->Run();
  }
  state.SetItemsProcessed(state.iterations() * 17);  // rows crossed, a page redraw each
}
BENCHMARK(BM_ListDragAcrossThePage);

// What the history of undo holds per step, as the heap counts it: a thousand carries
// and then a hundred sorts of the 999 entries, each a step, with the heap's bytes in
// use read before and after (the vector's spare room included).
std::size_t HeapInUse() { return mallinfo2().uordblks; }

void BM_HistoryMemoryPerStep(benchmark::State& state) {
  MainScreen screen(999);
  constexpr int Carries = 1000, Sorts = 100;
  double perCarry = 0, perSort = 0;
  for (auto _ : state) {
    editor::History = editor::OrderHistory{};
    const std::size_t start = HeapInUse();
    for (int i = 0; i < Carries; ++i) {
      editor::DispatchKey("\r");
      editor::DispatchKey(tui::ExtendedKey(i % 2 ? tui::scan::Up : tui::scan::Down));
      editor::DispatchKey("\r");
    }
    const std::size_t carried = HeapInUse();
    const std::size_t steps = editor::History.Size();
    const std::uint8_t sorts[] = {tui::scan::F5, tui::scan::F7};
    for (int i = 0; i < Sorts; ++i) editor::DispatchKey(tui::ExtendedKey(sorts[i % 2]));
    const std::size_t sorted = HeapInUse();
    if (steps != Carries || editor::History.Size() != Carries + Sorts) {
      state.SkipWithError("not one step per change");
      return;
    }
    perCarry = static_cast<double>(carried - start) / Carries;
    perSort = static_cast<double>(sorted - carried) / Sorts;
  }
  state.counters["bytes_per_carry_step"] = perCarry;
  state.counters["bytes_per_sort_step_999"] = perSort;
}
BENCHMARK(BM_HistoryMemoryPerStep)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
