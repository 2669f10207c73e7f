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
  return field.find_first_not_of(std::string_view("\0 ", 2)) == std::string_view::npos;
}

// A byte of UpperName: NUL as a blank, a-z upper-cased, every other byte as it is.
char UpperNameByte(char c) {
  if (c == '\0') return ' ';
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// A sort key held in place: a sort makes one for each entry, without an allocation.
class Key {
 public:
  void Append(std::string_view bytes) {
    const std::size_t n = std::min(bytes.size(), bytes_.size() - length_);
    std::memcpy(bytes_.data() + length_, bytes.data(), n);
    length_ = static_cast<std::uint8_t>(length_ + n);
  }
  void Append(char byte) { Append(std::string_view(&byte, 1)); }
  std::string_view View() const { return {bytes_.data(), length_}; }

  // Byte by byte as unsigned values; a prefix is smaller than the longer key.
  friend bool operator<(const Key& a, const Key& b) {
    const int order = std::memcmp(a.bytes_.data(), b.bytes_.data(), std::min(a.length_, b.length_));
    return order < 0 || (order == 0 && a.length_ < b.length_);
  }

 private:
  std::array<char, 25> bytes_{};
  std::uint8_t length_ = 0;
};

Key MakeKey(const DialEntry& entry, SortOrder order) {
  const std::string_view name = entry.Name();
  Key key;
  switch (order) {
    case ByName:
      if (FieldBlank(name)) {
        key.Append('\xFF');
      } else {
        for (char c : name) key.Append(UpperNameByte(c));
      }
      break;
    case ByLastOn: {
      const std::string_view date = entry.LastOn();
      if (FieldBlank(date)) {
        key.Append('\0');
        key.Append(name.substr(0, 24));
      } else {
        // YYMMDD: the two-digit year first, so no century is assumed.
        key.Append(date.substr(4, 2));
        key.Append(date.substr(0, 4));
        key.Append(name.substr(0, 19));
      }
      break;
    }
    case ByTimes: {
      const std::uint16_t times = entry.TimesCalled();
      key.Append(static_cast<char>(times >> 8));
      key.Append(static_cast<char>(times & 0xFF));
      key.Append(name.substr(0, 23));
      break;
    }
  }
  return key;
}

void Exchange(int i, int j, SortCounts* counts) {
  std::swap(Directory.Entries[static_cast<std::size_t>(i)],
            Directory.Entries[static_cast<std::size_t>(j)]);
  if (counts) ++counts->Exchanges;
}

// Entries[L..R] with the key of each beside it: the keys are made once, when the
// range is taken, and move with their references.
class KeyedRange {
 public:
  KeyedRange(int l, int r, SortOrder order, SortCounts* counts) : first_(l), counts_(counts) {
    keys_.reserve(static_cast<std::size_t>(r - l + 1));
    for (int i = l; i <= r; ++i) keys_.push_back(MakeKey(*Directory.Entries[static_cast<std::size_t>(i)], order));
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
  return tui::Text(MakeKey(entry, order).View());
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
