#include "editor/sorting.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>
#include <vector>

#include "tui/globals.h"
#include "tui/markup.h"
#include "tui/mouse.h"
#include "tui/screen.h"

namespace editor {

namespace {

constexpr std::uint8_t NoticeAttr = 0x2F;  // bright white on green
constexpr std::uint8_t BlinkAttr = 0xAF;   // the same, blinking

std::string_view Label(SortOrder order) {
  switch (order) {
    case ByName: return "Name";
    case ByLastOn: return "Last On";
    case ByTimes: return "Times On";
  }
  return "";
}

// A Name or LastOn field is blank when nothing but blanks is left without its NULs.
bool FieldBlank(std::string_view field) {
  return std::all_of(field.begin(), field.end(), [](char c) { return c == '\0' || c == ' '; });
}

// A sort key's bytes, at most 25, in a block of 32 with NULs after them: each key
// is laid out in the block in fixed-size steps, without a loop over its bytes.
struct KeyBlock {
  static constexpr std::size_t Capacity = 25;
  std::array<char, 32> Bytes{};
  std::size_t Length = Capacity;

  std::string_view View() const { return {Bytes.data(), Length}; }
};

// A sort key held in place: a sort makes one for each entry, without an allocation.
// Its 25 bytes (NULs after the key) are kept as four words, each with its first
// byte the most significant: three of eight bytes, and the last byte with the
// key's length below it. Two keys then compare as four numbers, in the same order
// as byte by byte with a prefix before the longer key, since a key and its
// extension by NULs differ only in length. The first two words are compared as one
// 128-bit number: names that share their first eight bytes are common, and one
// comparison without a branch between the words costs no mispredicted jump on
// them. Four whole words also move in two steps of 16 bytes when the sort
// exchanges keys.
class Key {
 public:
  explicit Key(const KeyBlock& block) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(block.Bytes.data());
    for (std::size_t w = 0; w < 3; ++w) words_[w] = BigEndianWord(bytes + 8 * w);
    words_[3] = std::uint64_t{bytes[KeyBlock::Capacity - 1]} << 8 | block.Length;
  }

  friend bool operator<(const Key& a, const Key& b) {
    const Wide aHigh = a.Half(0), bHigh = b.Half(0);
    if (aHigh != bHigh) return aHigh < bHigh;
    return a.Half(1) < b.Half(1);
  }

 private:
  __extension__ using Wide = unsigned __int128;
  Wide Half(std::size_t h) const { return Wide{words_[2 * h]} << 64 | words_[2 * h + 1]; }

  static std::uint64_t BigEndianWord(const std::uint8_t* p) {
    return std::uint64_t{p[0]} << 56 | std::uint64_t{p[1]} << 48 | std::uint64_t{p[2]} << 40 |
           std::uint64_t{p[3]} << 32 | std::uint64_t{p[4]} << 24 | std::uint64_t{p[5]} << 16 |
           std::uint64_t{p[6]} << 8 | std::uint64_t{p[7]};
  }

  std::array<std::uint64_t, 4> words_{};
};

// Copies the first Size bytes of a field of the record to the key's block at At.
void Put(KeyBlock& key, std::size_t at, std::string_view field, std::size_t size) {
  std::memcpy(key.Bytes.data() + at, field.data(), std::min(size, field.size()));
}

// The upper-cased name, or 0xFF alone for a blank one. The name is the record's
// first 25 bytes; the block of 32 taken from the record as a whole (the number's
// first bytes after the name) is copied and upper-cased in two steps of 16 bytes,
// and the bytes after the name are cleared again.
void NameKey(const DialEntry& entry, KeyBlock& key) {
  static_assert(EntrySize >= 32);
  std::memcpy(key.Bytes.data(), entry.Bytes.data(), key.Bytes.size());
  for (char& c : key.Bytes) c = UpperNameByte(c);
  static constexpr std::array<char, KeyBlock::Capacity> Blanks = [] {
    std::array<char, KeyBlock::Capacity> blanks{};
    blanks.fill(' ');
    return blanks;
  }();
  // NULs became blanks too: the name is blank when nothing else is left.
  if (std::memcmp(key.Bytes.data(), Blanks.data(), Blanks.size()) == 0) {
    key.Bytes = {};
    key.Bytes[0] = '\xFF';
    key.Length = 1;
    return;
  }
  std::memset(key.Bytes.data() + KeyBlock::Capacity, 0, key.Bytes.size() - KeyBlock::Capacity);
}

KeyBlock KeyBytes(const DialEntry& entry, SortOrder order) {
  KeyBlock key;
  const std::string_view name = entry.Name();
  switch (order) {
    case ByName:
      NameKey(entry, key);
      break;
    case ByLastOn: {
      const std::string_view date = entry.LastOn();
      if (FieldBlank(date)) {
        Put(key, 1, name, 24);  // a NUL first, then the name
      } else {
        // YYMMDD: the two-digit year first, so no century is assumed.
        Put(key, 0, date.substr(4), 2);
        Put(key, 2, date, 4);
        Put(key, 6, name, 19);
      }
      break;
    }
    case ByTimes: {
      const std::uint16_t times = entry.TimesCalled();
      key.Bytes[0] = static_cast<char>(times >> 8);
      key.Bytes[1] = static_cast<char>(times & 0xFF);
      Put(key, 2, name, 23);
      break;
    }
  }
  return key;
}

Key MakeKey(const DialEntry& entry, SortOrder order) { return Key(KeyBytes(entry, order)); }

void Exchange(int i, int j, SortCounts* counts) {
  std::swap(Directory.Entries[static_cast<std::size_t>(i)],
            Directory.Entries[static_cast<std::size_t>(j)]);
  if (counts) ++counts->Exchanges;
}

constexpr int PrefetchAhead = 8;

// Both cache lines of a record: the name, and the date and count after it.
void Prefetch(const DialEntry& entry) {
  __builtin_prefetch(entry.Bytes.data());
  __builtin_prefetch(entry.Bytes.data() + entry.Bytes.size() - 1);
}

// Entries[L..R] with the key of each beside it: the keys are made once, when the
// range is taken, and move with their references.
class KeyedRange {
 public:
  KeyedRange(int l, int r, SortOrder order, SortCounts* counts) : first_(l), counts_(counts) {
    keys_.reserve(static_cast<std::size_t>(r - l + 1));
    for (int i = l; i <= r; ++i) {
      // The records lie wherever the heap put them, in the order of the last sort:
      // asking for a record a few turns ahead lets the memory fetch them meanwhile.
      if (i + PrefetchAhead <= r) Prefetch(*Directory.Entries[static_cast<std::size_t>(i + PrefetchAhead)]);
      keys_.push_back(MakeKey(*Directory.Entries[static_cast<std::size_t>(i)], order));
    }
  }

  void Sort(int l, int r);

 private:
  bool Less(const Key& a, const Key& b) const {
    if (counts_) ++counts_->Comparisons;
    return a < b;
  }

  const Key& KeyAt(int i) const { return keys_[static_cast<std::size_t>(i - first_)]; }
  void Swap(int i, int j) {
    Exchange(i, j, counts_);
    std::swap(keys_[static_cast<std::size_t>(i - first_)], keys_[static_cast<std::size_t>(j - first_)]);
  }

  std::vector<Key> keys_;
  int first_;
  SortCounts* counts_;
};

void KeyedRange::Sort(int l, int r) {
  // Each pass splits [L..R] in two; the smaller part is sorted by a nested call and
  // the larger one by the next turn of this loop, so the nesting stays below log2 of
  // the count whatever the input. The parts are disjoint, so the comparisons and
  // exchanges inside each are those of sorting it first or last.
  while (l < r) {
    int i = l;
    int j = r;
    // The dividing key for the whole pass, even when its record's reference moves.
    const Key pivot = KeyAt((l + r) / 2);
    do {
      while (Less(KeyAt(i), pivot)) ++i;
      while (Less(pivot, KeyAt(j))) --j;
      if (i <= j) {
        Swap(i, j);
        ++i;
        --j;
      }
    } while (i <= j);
    if (j - l < r - i) {
      if (l < j) Sort(l, j);
      l = i;
    } else {
      if (i < r) Sort(i, r);
      r = j;
    }
  }
}

}  // namespace

tui::Text UpperName(const DialEntry& entry) {
  tui::Text name(entry.Name());
  std::transform(name.begin(), name.end(), name.begin(), UpperNameByte);
  return name;
}

tui::Text SortKey(const DialEntry& entry, SortOrder order) {
  return tui::Text(KeyBytes(entry, order).View());
}

bool KeyLess(const tui::Text& a, const tui::Text& b) {
  return std::lexicographical_compare(
      a.begin(), a.end(), b.begin(), b.end(),
      [](char x, char y) { return static_cast<std::uint8_t>(x) < static_cast<std::uint8_t>(y); });
}

void QuickSortRange(int l, int r, SortOrder order, SortCounts* counts) {
  if (l >= r) return;
  KeyedRange(l, r, order, counts).Sort(l, r);
}

void ShowSortNotice(SortOrder order) {
  tui::DrawBox(10, 10, 3, 60, NoticeAttr, NoticeAttr, tui::BoxStyles[0], tui::SoundOn, true,
               false);
  tui::WriteToggled(11, 0, NoticeAttr, BlinkAttr,
                    "Sorting By " + tui::Text(Label(order)) + " ... ~Please Wait~");
}

void SortEntries(SortOrder order) {
  tui::Mouse.Hide();
  tui::PushScreen();
  ShowSortNotice(order);
  QuickSortRange(1, Directory.Count, order);
  // Dates and counts are wanted newest and most first: the ascending order reversed.
  if (order == ByLastOn || order == ByTimes) {
    for (int i = 1; i <= Directory.Count / 2; ++i) Exchange(i, Directory.Count + 1 - i, nullptr);
  }
  tui::PopScreen();
  tui::Mouse.Show();
}

}  // namespace editor
