// Input parser throughput: a mix of typed text, cursor keys and mouse drags, as MB/s.
#include <benchmark/benchmark.h>

#include "tui/platform/terminal/input_parser.h"

namespace {

using tui::platform::InputParser;

std::string SampleInput() {
  std::string bytes;
  for (int i = 0; i < 200; ++i) {
    bytes += "Telix BBS line ";
    bytes += "\x1b[A\x1b[B\x1bOB\x1b[5~\x1b[1;5H";
    bytes += "\x1b[<32;" + std::to_string(10 + i % 60) + ";" + std::to_string(1 + i % 25) + "M";
    bytes += "\xc3\xa9\xe2\x96\x91";
  }
  return bytes;
}

void BM_ParseMixedInput(benchmark::State& state) {
  const std::string bytes = SampleInput();
  const InputParser::TimePoint now{};
  std::size_t events = 0;
  for (auto _ : state) {
    InputParser parser;
    // In reads of 64 bytes, as a terminal delivers them under load.
    for (std::size_t at = 0; at < bytes.size(); at += 64) {
      parser.Push(std::string_view(bytes).substr(at, 64), now);
      while (auto e = parser.Take(now)) {
        ++events;
        benchmark::DoNotOptimize(*e);
      }
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
  state.counters["events_per_run"] = static_cast<double>(events) / static_cast<double>(state.iterations());
}

BENCHMARK(BM_ParseMixedInput);

}  // namespace

BENCHMARK_MAIN();
