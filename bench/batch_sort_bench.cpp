// `dialshift --sort name` on 999 entries without a screen, from its start to its end,
// beside two floors on the same harness (bench/floor_sort.c): a C program that reads
// the file, sorts it, writes a temporary file, flushes it, renames it and flushes the
// directory; and the same that first makes the backup the same way. Each run starts
// on a fresh copy of the directory file with an older backup beside it; the programs
// take turns round after round, and each figure is the median of its rounds.
// DIALSHIFT_PROGRAM measures another build; DIALSHIFT_BASELINE adds another build's
// runs to the same rounds.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "bench/measured_run.h"
#include "support/temp_dir.h"
#include "tools/demo_directory.h"

namespace {

using bench_support::Median;

struct Contender {
  std::string Name;
  std::vector<std::string> Command;  // the directory goes last
  std::vector<double> Ms, RssKb;
};

// Runs Command on a fresh copy of the directory file in Dir; false when it failed.
bool RunOnce(Contender& c, const testing_support::TempDir& dir, const std::string& file) {
  std::ofstream(dir.File("TELIX.FON"), std::ios::binary | std::ios::trunc) << file;
  std::ofstream(dir.File("TELIX.BAK"), std::ios::binary | std::ios::trunc) << "an older backup";
  std::vector<std::string> command = c.Command;
  command.push_back(dir.Path().string());
  const bench_support::Measured run = bench_support::MeasuredRun(PEAK_RSS, command);
  if (run.Code != 0) return false;
  c.Ms.push_back(run.Ms);
  c.RssKb.push_back(static_cast<double>(run.PeakRssKb));
  return true;
}

void BM_SortWithoutAScreen(benchmark::State& state) {
  const std::string program = bench_support::MeasuredProgram();
  std::vector<Contender> contenders = {
      {"dialshift", {program, "--sort", "name"}, {}, {}},
      {"floor", {FLOOR_SORT}, {}, {}},
      {"floor_with_backup", {FLOOR_SORT, "--backup"}, {}, {}},
  };
  if (const char* baseline = std::getenv("DIALSHIFT_BASELINE"); baseline && *baseline)
    contenders.push_back({"baseline", {baseline, "--sort", "name"}, {}, {}});
  const std::string file = demo::MakeDirectoryOf(999);
  testing_support::TempDir dir;
  const int rounds = static_cast<int>(state.range(0));
  for (auto _ : state) {
    for (int round = 0; round < rounds; ++round) {
      for (std::size_t k = 0; k < contenders.size(); ++k) {
        Contender& c = contenders[(k + static_cast<std::size_t>(round)) % contenders.size()];
        if (!RunOnce(c, dir, file)) {
          state.SkipWithError((c.Name + " failed").c_str());
          return;
        }
      }
    }
  }
  for (const Contender& c : contenders) {
    state.counters[c.Name + "_ms"] = Median(c.Ms);
    state.counters[c.Name + "_peak_rss_kb"] = Median(c.RssKb);
  }
  state.counters["vs_floor"] = Median(contenders[0].Ms) / Median(contenders[1].Ms);
  state.counters["vs_floor_with_backup"] = Median(contenders[0].Ms) / Median(contenders[2].Ms);
  if (contenders.size() > 3) state.counters["baseline_vs_floor"] = Median(contenders[3].Ms) / Median(contenders[1].Ms);
}
BENCHMARK(BM_SortWithoutAScreen)->Arg(101)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
