// Inputs that matter for the middle-element exchange sort, shared by its tests and
// its benchmark.
#pragma once

#include <numeric>
#include <utility>
#include <vector>

namespace testing_support {

// Ranks 1..N by table place (index 0 is place 1) that make every pass of the
// middle-element exchange sort find the smallest key of its range in the middle:
// the pass then only moves that one record to the front, and N - 1 passes follow.
// Built by replaying those passes on the places: the record in the middle of
// [L..N] gets rank L and is exchanged with place L.
inline std::vector<int> QuickSortWorstCaseRanks(int n) {
  std::vector<int> slot(static_cast<std::size_t>(n) + 1);  // slot[p]: the original place now at p
  std::iota(slot.begin(), slot.end(), 0);
  std::vector<int> rank(static_cast<std::size_t>(n));
  for (int l = 1; l <= n; ++l) {
    const int middle = (l + n) / 2;
    rank[static_cast<std::size_t>(slot[static_cast<std::size_t>(middle)] - 1)] = l;
    std::swap(slot[static_cast<std::size_t>(l)], slot[static_cast<std::size_t>(middle)]);
  }
  return rank;
}

}  // namespace testing_support
