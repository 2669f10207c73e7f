// Bytes written and time taken per flush of the renderer, for the frames the program
// makes most: one changed list line, a whole new screen, the list scrolled by a line;
// in each colour mode (mode 0 the 16 ANSI colours, 1 the 256-colour palette, 2 24-bit,
// 3 monochrome).
#include <benchmark/benchmark.h>

#include "tui/platform/terminal/renderer.h"

namespace {

using tui::platform::CellBuffer;
using tui::platform::ColourMode;
using tui::platform::CursorState;
using tui::platform::Renderer;
using tui::platform::ScreenCell;

// A screen like the main one: a frame, a list of numbered lines, a bar.
CellBuffer SampleScreen(int variant) {
  CellBuffer cells;
  for (int row = 1; row <= 25; ++row)
    for (int col = 1; col <= 80; ++col)
      cells.At(row, col) = ScreenCell{static_cast<std::uint8_t>(row == 1 || row == 25 ? 205 : 'A' + (row * 3 + col + variant) % 26),
                                      static_cast<std::uint8_t>(row == 12 ? 0x70 : 0x1F)};
  return cells;
}

void Report(benchmark::State& state, std::size_t bytes) {
  state.counters["bytes_per_flush"] = static_cast<double>(bytes);
}

void BM_OneChangedLine(benchmark::State& state) {
  const auto mode = static_cast<ColourMode>(state.range(0));
  Renderer renderer(mode);
  CellBuffer cells = SampleScreen(0);
  renderer.Render(cells, CursorState{1, 1, false});
  std::size_t bytes = 0;
  int flip = 0;
  for (auto _ : state) {
    flip ^= 1;
    for (int col = 9; col < 9 + 64; ++col)
      cells.At(7, col) = ScreenCell{static_cast<std::uint8_t>('a' + (col + flip) % 26), static_cast<std::uint8_t>(flip ? 0x70 : 0x1F)};
    const std::string out = renderer.Render(cells, CursorState{1, 1, false});
    bytes = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  Report(state, bytes);
}

void BM_FullRepaint(benchmark::State& state) {
  const auto mode = static_cast<ColourMode>(state.range(0));
  Renderer renderer(mode);
  const CellBuffer cells = SampleScreen(0);
  std::size_t bytes = 0;
  for (auto _ : state) {
    renderer.Invalidate();  // as after a clear or a resize: every cell goes out
    const std::string out = renderer.Render(cells, CursorState{1, 1, false});
    bytes = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  Report(state, bytes);
}

// Every cell in a new colour pair, runs of 5 cells: the colour form's cost shows most
// here (the help box and the buttons change colours every few cells).
void BM_FullRepaintManyColours(benchmark::State& state) {
  const auto mode = static_cast<ColourMode>(state.range(0));
  Renderer renderer(mode);
  CellBuffer cells;
  for (int index = 0; index < 2000; ++index)
    cells.Set(index, ScreenCell{static_cast<std::uint8_t>('A' + index % 26), static_cast<std::uint8_t>((index / 5 * 37) & 0x7F)});
  std::size_t bytes = 0;
  for (auto _ : state) {
    renderer.Invalidate();
    const std::string out = renderer.Render(cells, CursorState{1, 1, false});
    bytes = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  Report(state, bytes);
}

// The list area (18 rows of 64 columns) moves up by one line, a new line enters at the bottom.
void BM_ScrollListByOneLine(benchmark::State& state) {
  const auto mode = static_cast<ColourMode>(state.range(0));
  Renderer renderer(mode);
  CellBuffer cells = SampleScreen(0);
  renderer.Render(cells, CursorState{1, 1, false});
  std::size_t bytes = 0;
  int next = 0;
  for (auto _ : state) {
    for (int row = 5; row < 5 + 17; ++row)
      for (int col = 9; col < 9 + 64; ++col) cells.At(row, col) = cells.At(row + 1, col);
    ++next;
    for (int col = 9; col < 9 + 64; ++col)
      cells.At(22, col) = ScreenCell{static_cast<std::uint8_t>('A' + (col * 7 + next) % 26), 0x1F};
    const std::string out = renderer.Render(cells, CursorState{1, 1, false});
    bytes = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  Report(state, bytes);
}

void Modes(benchmark::internal::Benchmark* b) {
  b->ArgName("mode");
  for (ColourMode mode : {ColourMode::Indexed16, ColourMode::Indexed256, ColourMode::TrueColour, ColourMode::Monochrome})
    b->Arg(static_cast<int>(mode));
}

BENCHMARK(BM_OneChangedLine)->Apply(Modes);
BENCHMARK(BM_FullRepaint)->Apply(Modes);
BENCHMARK(BM_FullRepaintManyColours)->Apply(Modes);
BENCHMARK(BM_ScrollListByOneLine)->Apply(Modes);

}  // namespace

BENCHMARK_MAIN();
