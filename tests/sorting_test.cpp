/*
 * Checks the directory's sort orders, the keys they compare and the notice shown meanwhile.
 * Entries are put into the global directory, the order of their records is noted, and a recursive
 * reference sorts that copy while the editor sorts the directory itself. The two results are
 * compared record by record, not key by key, so even the places of equal keys must agree. The
 * order "note, reference, sort" matters, because sorting changes the table the reference starts
 * from. Further cases count comparisons and exchanges, run the sort on a small stack and look at
 * the screen.
 */
#include "editor/sorting.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "support/directory_fixture.h"
#include "support/kit_fixture.h"
#include "support/sort_inputs.h"
#include "tui/globals.h"

namespace {

using editor::ByLastOn;
using editor::ByName;
using editor::ByTimes;
using editor::DialEntry;
using editor::SortOrder;
using testing_support::EntryFields;

// The exchange sort with the middle element as the dividing value, written out the
// plain recursive way, on a copy of the table; then the reversal for dates and counts.
class ReferenceSort {
 public:
  // The whole sort runs in the constructor; Result and Counts only hand out what it left. The null
  // put in front makes index and place equal, and it is removed again at the end so that the
  // result lines up with RecordsInOrder.
  ReferenceSort(std::vector<const DialEntry*> records, SortOrder order)
      : table_(std::move(records)), order_(order) {
    table_.insert(table_.begin(), nullptr);  // 1-based like the directory
    const int count = static_cast<int>(table_.size()) - 1;
    // An empty table must not reach Sort: with l = 1 and r = 0 the middle would be place 0, the
    // null record, which Less would dereference.
    if (count > 0) Sort(1, count);
    // Dates and counts are sorted ascending and then turned round, which also reverses the order
    // among equal keys; comparing the other way would place those differently. With 5 records
    // places 1 and 5, then 2 and 4 are exchanged and 3 stays. These exchanges are not counted.
    if (order == ByLastOn || order == ByTimes)
      for (int i = 1; i <= count / 2; ++i) std::swap(table_[Place(i)], table_[Place(count + 1 - i)]);
    table_.erase(table_.begin());
  }
  const std::vector<const DialEntry*>& Result() const { return table_; }
  editor::SortCounts Counts() const { return counts_; }

 private:
  static std::size_t Place(int i) { return static_cast<std::size_t>(i); }
  // Each call counts as one comparison, including those that end a scan.
  bool Less(const DialEntry* a, const DialEntry* b) {
    ++counts_.Comparisons;
    return editor::KeyLess(editor::SortKey(*a, order_), editor::SortKey(*b, order_));
  }
  // Needs l <= r. The pivot is kept as a record, not as a place, so it stays the dividing value
  // when its record is moved. Both scans stop at keys equal to it, which keeps them inside the
  // range and makes equal records change places.
  void Sort(int l, int r) {
    int i = l, j = r;
    const DialEntry* pivot = table_[Place((l + r) / 2)];
    do {
      while (Less(table_[Place(i)], pivot)) ++i;
      while (Less(pivot, table_[Place(j)])) --j;
      // When i and j meet, the record is exchanged with itself and still counted; the step also
      // moves the two past each other, which ends the loop.
      if (i <= j) {
        std::swap(table_[Place(i)], table_[Place(j)]);
        ++counts_.Exchanges;
        ++i;
        --j;
      }
    } while (i <= j);
    // The scans have crossed, so l to j and i to r do not overlap and each is shorter than l to r.
    // If one record is split off per pass, the nesting grows as deep as the table is long.
    if (l < j) Sort(l, j);
    if (i < r) Sort(i, r);
  }

  std::vector<const DialEntry*> table_;
  SortOrder order_;
  editor::SortCounts counts_;
};

// Runs Work on a thread with a 64 KiB stack and waits for it.
void RunOnSmallStack(std::function<void()> work) {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, 64 * 1024);
  pthread_t thread;
  // A lambda without captures converts to the plain function pointer pthread_create wants, so the
  // work travels through the void pointer instead.
  auto body = [](void* arg) -> void* {
    (*static_cast<std::function<void()>*>(arg))();
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&thread, &attr, body, &work), 0);
  // The thread uses the work through its address in this frame, and the work may refer to the
  // caller's locals, so neither may go away before the join.
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
}

class SortingTest : public testing_support::KitTest {
 protected:
  // Sorts the directory and checks it against the reference, record for record.
  void SortAndCompare(SortOrder order) {
    // Taken before the sort, so both sides start from the same order.
    const auto before = testing_support::RecordsInOrder();
    const ReferenceSort reference(before, order);
    editor::SortEntries(order);
    EXPECT_EQ(testing_support::RecordsInOrder(), reference.Result());
  }
  // The names in table order, cut at their first NUL.
  static std::vector<std::string> ShortNames() {
    // Names are padded to their full width in the record; cutting at the NUL makes them comparable
    // with short literals.
    std::vector<std::string> names;
    for (const auto& name : testing_support::NamesInOrder()) names.push_back(name.substr(0, name.find('\0')));
    return names;
  }

  testing_support::DirectoryScope directory;
};

TEST_F(SortingTest, KeysAreBuiltFromTheRawBytes) {
  // Built by length, since a literal would end at its first NUL.
  const std::string nulName(25, '\0');
  struct Case {
    const char* what;
    EntryFields entry;
    SortOrder order;
    // Keys are 25 bytes long, except a blank name's single FFh, which puts it behind names
    // starting with a lower byte. A date gives 6 + 19 bytes, a blank date 1 + 24 and a count 2 +
    // 23; 1000 is 03E8h, high byte first.
    std::string key;
  } cases[] = {
      {"name upper-cased, NULs as blanks", {"The Pit", "", "", 0}, ByName,
       "THE PIT" + std::string(18, ' ')},
      {"a name of NULs only is blank", {nulName, "", "", 0}, ByName, "\xFF"},
      {"a name of blanks is blank", {std::string(25, ' '), "", "", 0}, ByName, "\xFF"},
      {"high bytes stay", {"\x80\xE9t\xE9", "", "", 0}, ByName, "\x80\xE9T\xE9" + std::string(21, ' ')},
      {"date as YYMMDD, then 19 raw name bytes", {"abcdefghijklmnopqrstuvwxy", "", "123191", 0},
       ByLastOn, "911231abcdefghijklmnopqrs"},
      {"blank date: 00h and 24 raw name bytes", {"Nul", "", "      ", 0}, ByLastOn,
       std::string("\0Nul", 4) + std::string(21, '\0')},
      {"NUL date is blank too", {"x", "", std::string(6, '\0'), 0}, ByLastOn,
       std::string("\0x", 2) + std::string(23, '\0')},
      {"count high byte first, then 23 raw name bytes", {"abcdefghijklmnopqrstuvwxy", "", "", 1000},
       ByTimes, "\x03\xE8" "abcdefghijklmnopqrstuvw"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(editor::SortKey(testing_support::MakeEntry(c.entry), c.order), c.key);
  }
  // The explicit length 6 keeps the NUL and what follows it. Only letters are raised: "{" comes
  // right after "z" and must stay.
  EXPECT_EQ(editor::UpperName(testing_support::MakeEntry({std::string("a\0b~z{", 6), "", "", 0})),
            "A B~Z{" + std::string(19, ' '));
  // Compared as signed characters, 80h would be negative and come first.
  EXPECT_TRUE(editor::KeyLess("\x7F", "\x80")) << "bytes compare unsigned";
  EXPECT_TRUE(editor::KeyLess("AB", "ABC")) << "a prefix is smaller";
  EXPECT_FALSE(editor::KeyLess("ABC", "ABC"));
}

TEST_F(SortingTest, SmallDirectoriesComeOutInTheirOrder) {
  const std::string nul(25, '\0');
  struct Case {
    const char* what;
    SortOrder order;
    std::vector<EntryFields> entries;
    // In the dates the key holds no century: 010100 becomes 000101 and lands below 911231. "b"
    // comes before "B" on the same date because the raw names ascend, B then b, before the
    // reversal.
    std::vector<std::string> expected;  // names up to their first NUL; "*" matches any
  } cases[] = {
      {"by name, blank names last", ByName,
       {{"zulu", "", "", 0}, {nul, "", "", 0}, {"Alpha", "", "", 0}, {std::string(25, ' '), "", "", 0},
        {"mike", "", "", 0}, {"\x80" "ccent", "", "", 0}},
       {"Alpha", "mike", "zulu", "\x80" "ccent", "*", "*"}},
      {"by name, case and NUL against blank padding are equal", ByName,
       {{"beta", "", "", 0}, {"BETA" + std::string(21, ' '), "", "", 0}, {"Beta", "", "", 0},
        {"alpha", "", "", 0}, {"Gamma", "", "", 0}},
       {"alpha", "*", "*", "*", "Gamma"}},
      {"by last on, newest first, never called last", ByLastOn,
       {{"A", "", "123191", 0}, {"B", "", "010192", 0}, {"C", "", "      ", 0},
        {"D", "", "", 0}, {"b", "", "010192", 0}, {"Y2K", "", "010100", 0}, {"Old", "", "063099", 0}},
       {"Old", "b", "B", "A", "Y2K", "D", "C"}},
      {"by times, most first; equal counts by raw name, descending", ByTimes,
       {{"nine", "", "", 9}, {"ten", "", "", 10}, {"ninetynine", "", "", 99}, {"hundred", "", "", 100},
        {"thousand", "", "", 1000}, {"Ten", "", "", 10}},
       {"thousand", "hundred", "ninetynine", "ten", "Ten", "nine"}},
      {"one entry stays", ByTimes, {{"only", "", "", 3}}, {"only"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testing_support::FillDirectory(c.entries);
    SortAndCompare(c.order);
    const auto names = ShortNames();
    // Stops here on a different size, as the loop below indexes the expected names by the same
    // number.
    ASSERT_EQ(names.size(), c.expected.size());
    for (std::size_t k = 0; k < names.size(); ++k)
      if (c.expected[k] != "*") {
        EXPECT_EQ(names[k], c.expected[k]) << "place " << k + 1;
      }
  }
}

TEST_F(SortingTest, ManyEqualKeysLandWhereTheAlgorithmPutsThem) {
  // 300 records over 7 keys per order, every record distinct: where the equal keys end up
  // shows whether the passes compare and exchange exactly as the reference does.
  std::mt19937 random(1992);
  std::vector<EntryFields> entries;
  for (int k = 0; k < 300; ++k) {
    // The key alone fixes name, date and count, and the running number k makes the records differ.
    // Key 5, for example, gives "samef", 123191 and count 2.
    const int key = static_cast<int>(random() % 7);
    static const char* const dates[] = {"010192", "123191", "      ", "063090"};
    char name[26];
    std::snprintf(name, sizeof name, "%s%c", (key % 2) ? "same" : "SAME", "abcdefg"[key]);
    entries.push_back({name, std::to_string(k), dates[key % 4], static_cast<std::uint16_t>(key % 3)});
  }
  for (SortOrder order : {ByName, ByLastOn, ByTimes}) {
    SCOPED_TRACE(order);
    // Filled anew for each order, so that no order starts from the result of the one before.
    testing_support::FillDirectory(entries);
    const auto records = testing_support::RecordsInOrder();
    SortAndCompare(order);
    auto sorted = testing_support::RecordsInOrder();
    // Sorting both lists of references removes their order; they are equal only if no record was
    // lost, doubled or replaced by a copy.
    std::sort(sorted.begin(), sorted.end());
    auto original = records;
    std::sort(original.begin(), original.end());
    EXPECT_EQ(sorted, original) << "the same records, only their references moved";
  }
}

TEST_F(SortingTest, WorstCaseInputCompletesWithTheReferenceCounts) {
  const auto ranks = testing_support::QuickSortWorstCaseRanks(999);
  std::vector<EntryFields> entries;
  // All names are the same, so the count alone decides and the ranks reach the sort unchanged.
  for (int rank : ranks) entries.push_back({"BBS", "", "", static_cast<std::uint16_t>(rank)});
  testing_support::FillDirectory(entries);

  const auto before = testing_support::RecordsInOrder();
  const ReferenceSort reference(before, ByTimes);
  // The input is the middle element's worst case: one record split off per pass.
  EXPECT_GE(reference.Counts().Comparisons, 999L * 998 / 2);

  // On a thread with a small stack: 999 nested passes would not fit in it.
  editor::SortCounts counts;
  // The range sort is called directly, without the reversal SortEntries would need for this order.
  // Its counts can be set against the reference's, which leaves its own reversal uncounted.
  RunOnSmallStack([&counts] { editor::QuickSortRange(1, editor::Directory.Count, ByTimes, &counts); });
  EXPECT_EQ(counts.Comparisons, reference.Counts().Comparisons);
  EXPECT_EQ(counts.Exchanges, reference.Counts().Exchanges);
  // Without the reversal the counts ascend, so place i holds count i.
  for (int i = 1; i <= 999; ++i) ASSERT_EQ(editor::Directory.Entries[static_cast<std::size_t>(i)]->TimesCalled(), i);
}

TEST_F(SortingTest, RandomAndOrderedInputsMatchTheReference) {
  // The fixed seed keeps the input from changing between runs. With 999 records and at most 500
  // names, equal names are certain to occur.
  std::mt19937 random(7);
  std::vector<EntryFields> entries;
  for (int k = 0; k < 999; ++k) {
    char date[7];
    // Written as MMDDYY; days end at 28, so the date exists in every month.
    std::snprintf(date, sizeof date, "%02u%02u%02u", static_cast<unsigned>(1 + random() % 12),
                  static_cast<unsigned>(1 + random() % 28), static_cast<unsigned>(random() % 100));
    entries.push_back({"Board " + std::to_string(random() % 500), "", date, static_cast<std::uint16_t>(random() % 50)});
  }
  for (SortOrder order : {ByName, ByLastOn, ByTimes}) {
    SCOPED_TRACE(order);
    testing_support::FillDirectory(entries);
    SortAndCompare(order);
    // For dates and counts the finished table is descending, so this run gives the ascending
    // passes a reversed input, and the reversal below gives them an ordered one.
    SortAndCompare(order);  // already in order
    // Place 0 is not an entry, so the range starts one further on.
    std::reverse(editor::Directory.Entries.begin() + 1,
                 editor::Directory.Entries.begin() + 1 + editor::Directory.Count);
    SortAndCompare(order);  // reversed
  }
}

TEST_F(SortingTest, NoticeBoxSaysWhichOrderIsMade) {
  struct Case {
    SortOrder order;
    std::string text;
  } cases[] = {{ByName, "Sorting By Name ... "}, {ByLastOn, "Sorting By Last On ... "},
               {ByTimes, "Sorting By Times On ... "}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    host.Screen().Cells().fill({' ', 0x1F});
    editor::ShowSortNotice(c.order);
    const std::string visible = c.text + "Please Wait";
    const int start = static_cast<int>(host.RowText(11).find("Sorting")) + 1;
    // The text has 20 + 11 = 31 characters and takes columns 25 to 55, with 24 columns free on its
    // left and 25 on its right.
    if (c.order == ByName) {
      EXPECT_EQ(start, 25);
    }
    EXPECT_EQ(host.RowText(11).substr(static_cast<std::size_t>(start - 1), visible.size()), visible);
    for (int k = 0; k < static_cast<int>(visible.size()); ++k) {
      // AFh is 2Fh with the top bit, the blink bit, set; only "Please Wait" has it.
      const bool blinking = k >= static_cast<int>(c.text.size());
      ASSERT_EQ(host.AttrAt(11, start + k), blinking ? 0xAF : 0x2F) << "column " << start + k;
    }
    // The box covers rows 10 to 12 and columns 10 to 69; its corners and edges carry the same
    // attribute as the text.
    for (int row = 10; row <= 12; ++row) {
      EXPECT_EQ(host.AttrAt(row, 10), 0x2F);
      EXPECT_EQ(host.AttrAt(row, 69), 0x2F);
    }
    EXPECT_EQ(host.RowText(10).substr(9, 60), std::string(60, ' ')) << "no frame lines";
    EXPECT_EQ(host.AttrAt(13, 40), 8) << "the shadow";
    EXPECT_EQ(host.AttrAt(9, 40), 0x1F);
  }
}

TEST_F(SortingTest, SortLeavesTheScreenAsItFoundIt) {
  testing_support::FillNumberedDirectory(40);
  // Each row has its own letter and attribute, so a cell left over from the notice or restored to
  // the wrong row would show.
  for (int k = 1; k <= 25; ++k) tui::WriteAt(k, 1, static_cast<std::uint8_t>(k), std::string(80, static_cast<char>('A' + k)));
  const auto before = host.Screen().Cells();
  tui::CurrentAttr = 0x1F;
  editor::SortEntries(ByName);
  EXPECT_EQ(host.Screen().Cells(), before);
  // An empty stack shows that no snapshot taken during the sort is left behind.
  EXPECT_EQ(tui::SnapshotStack, nullptr);
  EXPECT_EQ(tui::CurrentAttr, 0x1F);
  EXPECT_TRUE(host.SpeakerLog.empty()) << "the notice opens without a tone";
}

}  // namespace
