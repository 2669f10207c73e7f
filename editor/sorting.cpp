#include "editor/sorting.h"

#include <algorithm>
#include <utility>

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
bool FieldBlank(std::string_view field) { return tui::IsBlank(tui::StripChar(field, '\0')); }

// Compares entries by freshly made keys, counting each comparison.
class KeyOrder {
 public:
  KeyOrder(SortOrder order, SortCounts* counts) : order_(order), counts_(counts) {}
  bool Less(const DialEntry& a, const DialEntry& b) const {
    if (counts_) ++counts_->Comparisons;
    return KeyLess(SortKey(a, order_), SortKey(b, order_));
  }

 private:
  SortOrder order_;
  SortCounts* counts_;
};

void Exchange(int i, int j, SortCounts* counts) {
  std::swap(Directory.Entries[static_cast<std::size_t>(i)],
            Directory.Entries[static_cast<std::size_t>(j)]);
  if (counts) ++counts->Exchanges;
}

const DialEntry& At(int i) { return *Directory.Entries[static_cast<std::size_t>(i)]; }

}  // namespace

tui::Text UpperName(const DialEntry& entry) {
  tui::Text name(entry.Name());
  std::replace(name.begin(), name.end(), '\0', ' ');
  return tui::UpperAscii(name);
}

tui::Text SortKey(const DialEntry& entry, SortOrder order) {
  const std::string_view name = entry.Name();
  switch (order) {
    case ByName:
      return FieldBlank(name) ? tui::Text(1, '\xFF') : UpperName(entry);
    case ByLastOn: {
      const std::string_view date = entry.LastOn();
      if (FieldBlank(date)) return tui::Text(1, '\0') + tui::Text(name.substr(0, 24));
      // YYMMDD: the two-digit year first, so no century is assumed.
      return tui::Text(date.substr(4, 2)) + tui::Text(date.substr(0, 4)) +
             tui::Text(name.substr(0, 19));
    }
    case ByTimes: {
      const std::uint16_t times = entry.TimesCalled();
      tui::Text key;
      key += static_cast<char>(times >> 8);
      key += static_cast<char>(times & 0xFF);
      return key + tui::Text(name.substr(0, 23));
    }
  }
  return {};
}

bool KeyLess(const tui::Text& a, const tui::Text& b) {
  return std::lexicographical_compare(
      a.begin(), a.end(), b.begin(), b.end(),
      [](char x, char y) { return static_cast<std::uint8_t>(x) < static_cast<std::uint8_t>(y); });
}

void QuickSortRange(int l, int r, SortOrder order, SortCounts* counts) {
  const KeyOrder keys(order, counts);
  // Each pass splits [L..R] in two; the smaller part is sorted by a nested call and
  // the larger one by the next turn of this loop, so the nesting stays below log2 of
  // the count whatever the input. The parts are disjoint, so the comparisons and
  // exchanges inside each are those of sorting it first or last.
  while (l < r) {
    int i = l;
    int j = r;
    // The dividing record for the whole pass, even when its reference moves.
    const DialEntry& pivot = At((l + r) / 2);
    do {
      while (keys.Less(At(i), pivot)) ++i;
      while (keys.Less(pivot, At(j))) --j;
      if (i <= j) {
        Exchange(i, j, counts);
        ++i;
        --j;
      }
    } while (i <= j);
    if (j - l < r - i) {
      if (l < j) QuickSortRange(l, j, order, counts);
      l = i;
    } else {
      if (i < r) QuickSortRange(i, r, order, counts);
      r = j;
    }
  }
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
