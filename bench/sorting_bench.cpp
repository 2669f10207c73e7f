// Sorting 999 entries by each order from four starting arrangements: random, already
// in order, reversed, and the middle-element sort's worst case. Reports the time of
// one sort (each entry's key made once, then the passes over the keys) and its
// comparisons and exchanges.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "editor/directory_file.h"
#include "editor/sorting.h"
#include "support/sort_inputs.h"

namespace {

using editor::SortOrder;

constexpr int Count = 999;

enum Arrangement { Random = 0, Sorted = 1, Reversed = 2, WorstCase = 3 };

// A record with this name and count, last on 01-01-80, NUL bytes elsewhere.
editor::DialEntry Entry(const std::string& name, int calls) {
  editor::DialEntry entry{};
  std::copy_n(name.begin(), std::min<std::size_t>(name.size(), 25), entry.Bytes.begin());
  std::copy_n("010180", 6, entry.Bytes.begin() + 58);
  entry.Bytes[64] = static_cast<std::uint8_t>(calls & 0xFF);
  entry.Bytes[65] = static_cast<std::uint8_t>(calls >> 8);
  return entry;
}

// Ranks 1..999 by place for the arrangement: the key of the record at each place.
std::vector<int> Ranks(Arrangement arrangement) {
  std::vector<int> ranks(Count);
  for (int k = 0; k < Count; ++k) ranks[static_cast<std::size_t>(k)] = k + 1;
  switch (arrangement) {
    case Random: std::shuffle(ranks.begin(), ranks.end(), std::mt19937(1992)); break;
    case Sorted: break;
    case Reversed: std::reverse(ranks.begin(), ranks.end()); break;
    case WorstCase: ranks = testing_support::QuickSortWorstCaseRanks(Count); break;
  }
  return ranks;
}

// Fills the directory so that each record's key for Order has the rank given: the
// rank is spelt into the name, the date or the count, whichever the order sorts by.
void Fill(SortOrder order, const std::vector<int>& ranks) {
  const std::span<editor::DialEntry> records = editor::NewRecords(Count);
  for (int k = 0; k < Count; ++k) {
    const int rank = ranks[static_cast<std::size_t>(k)];
    char name[26];
    std::snprintf(name, sizeof name, "BBS %04d", order == editor::ByName ? rank % 10000 : 0);
    // Dates: rank R as day R - 1 of 28-day months from 01-01-80, so YYMMDD follows R.
    auto entry = Entry(name, order == editor::ByTimes ? rank : 0);
    if (order == editor::ByLastOn) {
      const auto r = static_cast<unsigned>(rank - 1) % Count;
      char date[16];
      std::snprintf(date, sizeof date, "%02u%02u%02u", 1 + (r / 28) % 12, 1 + r % 28, 80 + r / (28 * 12));
      std::copy_n(date, 6, entry.Bytes.begin() + 58);
    }
    records[static_cast<std::size_t>(k)] = entry;
  }
}

void BM_Sort(benchmark::State& state) {
  const auto order = static_cast<SortOrder>(state.range(0));
  const auto ranks = Ranks(static_cast<Arrangement>(state.range(1)));
  editor::SortCounts counts;
  for (auto _ : state) {
    state.PauseTiming();
    Fill(order, ranks);
    counts = {};
    state.ResumeTiming();
    editor::QuickSortRange(1, Count, order, &counts);
    benchmark::ClobberMemory();
  }
  state.counters["comparisons"] = static_cast<double>(counts.Comparisons);
  state.counters["exchanges"] = static_cast<double>(counts.Exchanges);
  static const char* const orders[] = {"", "ByName", "ByLastOn", "ByTimes"};
  static const char* const arrangements[] = {"random", "sorted", "reversed", "worst case"};
  state.SetLabel(std::string(orders[state.range(0)]) + ", " + arrangements[state.range(1)]);
  editor::FreeEntries();
}

BENCHMARK(BM_Sort)
    ->ArgsProduct({{editor::ByName, editor::ByLastOn, editor::ByTimes}, {Random, Sorted, Reversed, WorstCase}})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
