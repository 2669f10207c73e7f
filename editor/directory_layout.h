// The layout of the dialing directory file "TELIX.FON": a 64-byte header, then
// 86-byte entries, as many as the header counts, up to 999.
#pragma once

#include <cstddef>

namespace editor {

inline constexpr std::size_t HeaderSize = 64;
inline constexpr std::size_t EntrySize = 86;
inline constexpr int MaxEntries = 999;

}  // namespace editor
