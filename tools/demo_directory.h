// The demo dialing directory: a deterministic set of made-up bulletin-board entries
// in the TELIX.FON layout, with every kind of content the editor must carry and
// show: names of every length (one fills all 25 bytes with no terminator), lower and
// upper case, NUL and blank padding, blank and set dates across two decades, call
// counts from 0 to 65535, and non-zero bytes in the fields the editor never reads.
//
// The same bytes come out on every run and every host: the generator uses its own
// small random sequence, never the library's distributions.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "editor/directory_layout.h"

namespace demo {

using editor::EntrySize;
using editor::HeaderSize;
inline constexpr int EntryCount = 96;

// A linear congruential sequence: small, fixed, the same everywhere.
class Sequence {
 public:
  explicit Sequence(std::uint32_t seed) : state_(seed) {}
  std::uint32_t Next() {
    state_ = state_ * 1664525u + 1013904223u;
    return state_ >> 8;
  }
  // 0 .. n-1
  std::uint32_t Below(std::uint32_t n) { return Next() % n; }

 private:
  std::uint32_t state_;
};

inline void PutField(std::string& entry, std::size_t offset, std::size_t size,
                     std::string_view text, char pad) {
  for (std::size_t i = 0; i < size; ++i) entry[offset + i] = i < text.size() ? text[i] : pad;
}

inline std::string LowerCase(std::string s) {
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

inline std::string UpperCase(std::string s) {
  for (char& c : s) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return s;
}

inline std::string MakeName(Sequence& random, int index) {
  // The first entries pin down the cases that matter; the rest are drawn.
  switch (index) {
    case 1: return "THE ELECTRONIC CROSSROADS";  // all 25 bytes, no terminator
    case 2: return "X";
    case 3: return "aardvark's burrow";
    case 4: return "";
    case 5: return "Zed's Place";
    default: break;
  }
  static constexpr std::array<std::string_view, 24> first = {
      "Midnight", "Silver", "Lost", "Crystal", "Iron", "Blue", "Northern", "Rusty",
      "Velvet", "Phantom", "Copper", "Lunar", "Harbor", "Prairie", "Neon", "Cedar",
      "Quiet", "Thunder", "Golden", "Hidden", "Outer", "Amber", "Static", "Frozen"};
  static constexpr std::array<std::string_view, 20> second = {
      "Express", "Lighthouse", "Cavern", "Outpost", "Garden", "Tower", "Junction",
      "Harbour", "Circuit", "Valley", "Archive", "Station", "Frontier", "Forge",
      "Mesa", "Keep", "Exchange", "Depot", "Attic", "Wharf"};
  static constexpr std::array<std::string_view, 8> tail = {
      "", " BBS", " Online", " RBBS", "", " Node 2", " (Fido)", ""};
  std::string name = std::string(first[random.Below(first.size())]) + " " +
                     std::string(second[random.Below(second.size())]) +
                     std::string(tail[random.Below(tail.size())]);
  switch (random.Below(5)) {
    case 0: name = UpperCase(name); break;
    case 1: name = LowerCase(name); break;
    default: break;
  }
  return name.substr(0, 25);
}

inline std::string MakeNumber(Sequence& random) {
  // Made-up numbers in the reserved 555-01xx block, with and without a long-distance prefix.
  const unsigned area = 200 + random.Below(700);
  const unsigned line = 100 + random.Below(100);
  std::string local = "555-0";
  local += std::to_string(line);
  const std::string areaCode = std::to_string(area);
  std::string number;
  switch (random.Below(3)) {
    case 0: break;
    case 1: number.append("1-").append(areaCode).append("-"); break;
    default: number.append("(").append(areaCode).append(") "); break;
  }
  return number.append(local);
}

inline std::string TwoDigits(unsigned n) {
  return std::string(1, static_cast<char>('0' + n / 10 % 10)) + static_cast<char>('0' + n % 10);
}

inline std::string MakeEntry(Sequence& random, int index) {
  std::string entry(EntrySize, '\0');
  const char pad = random.Below(2) == 0 ? '\0' : ' ';
  PutField(entry, 0, 25, MakeName(random, index), pad);
  PutField(entry, 25, 17, MakeNumber(random), random.Below(2) == 0 ? '\0' : ' ');

  // Bytes 42..57, carried unread: line settings and a script name.
  static constexpr std::array<std::uint8_t, 6> bauds = {0, 1, 2, 3, 4, 5};
  entry[42] = static_cast<char>(bauds[random.Below(bauds.size())]);
  entry[43] = static_cast<char>(random.Below(3));        // parity
  entry[44] = static_cast<char>(7 + random.Below(2));    // data bits
  entry[45] = static_cast<char>(1 + random.Below(2));    // stop bits
  static constexpr std::array<std::string_view, 5> scripts = {"", "LOGIN", "AUTOMAIL", "", "QWK"};
  PutField(entry, 46, 12, scripts[random.Below(scripts.size())], '\0');

  // Bytes 58..63: MMDDYY, or never called (all NUL or all blank).
  switch (random.Below(4)) {
    case 0:
      PutField(entry, 58, 6, "", random.Below(2) == 0 ? '\0' : ' ');
      break;
    default: {
      const unsigned year = 84 + random.Below(16);  // 1984 .. 1999
      const std::string date = TwoDigits(1 + random.Below(12)) + TwoDigits(1 + random.Below(28)) +
                               TwoDigits(year);
      PutField(entry, 58, 6, date, ' ');
    }
  }

  // Bytes 64..65: the call count, from 0 to 65535.
  std::uint16_t times = 0;
  if (index == 2) {
    times = 65535;
  } else if (index != 3) {
    switch (random.Below(4)) {
      case 0: times = 0; break;
      case 1: times = static_cast<std::uint16_t>(random.Below(20)); break;
      case 2: times = static_cast<std::uint16_t>(random.Below(1000)); break;
      default: times = static_cast<std::uint16_t>(random.Below(65536)); break;
    }
  }
  entry[64] = static_cast<char>(times & 0xFF);
  entry[65] = static_cast<char>(times >> 8);

  // Bytes 66..85, carried unread: terminal and protocol codes, a password field.
  entry[66] = static_cast<char>(random.Below(4));
  entry[67] = static_cast<char>('A' + random.Below(6));
  static constexpr std::array<std::string_view, 4> passwords = {"", "SECRET", "", "k9x"};
  PutField(entry, 68, 12, passwords[random.Below(passwords.size())], '\0');
  for (std::size_t i = 80; i < EntrySize; ++i) entry[i] = static_cast<char>(random.Below(256));
  return entry;
}

inline std::string MakeDemoDirectory() {
  std::string file(HeaderSize, '\0');
  // An identifier and a format version; the editor keeps them unread.
  PutField(file, 0, 4, "TFON", '\0');
  file[4] = 0x01;
  file[5] = 0x03;
  file[6] = static_cast<char>(EntryCount & 0xFF);
  file[7] = static_cast<char>(EntryCount >> 8);
  PutField(file, 8, 20, "Demo directory", '\0');
  file[63] = '\x5A';
  Sequence random(0x0D1A1u);
  for (int k = 1; k <= EntryCount; ++k) file += MakeEntry(random, k);
  return file;
}

// A directory of Count entries (1 to 999) made as the demo's are, under the demo's
// header with Count in it: for tests and measurements that need more entries.
inline std::string MakeDirectoryOf(int count, std::uint32_t seed = 0x5EEDu) {
  std::string file = MakeDemoDirectory().substr(0, HeaderSize);
  file[6] = static_cast<char>(count & 0xFF);
  file[7] = static_cast<char>(count >> 8);
  Sequence random(seed);
  for (int k = 1; k <= count; ++k) file += MakeEntry(random, k);
  return file;
}

}  // namespace demo
