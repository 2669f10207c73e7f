// Putting the whole directory in order by name, by the last-on date or by the
// number of calls, under a small notice box.
#pragma once

#include <cstdint>

namespace editor {

enum SortOrder : std::int16_t { ByName = 1, ByLastOn = 2, ByTimes = 3 };

// Sorts Directory.Entries[1..Count] and returns; the caller resets and redraws the list.
void SortEntries(SortOrder order);

}  // namespace editor
