// The runs without a screen: --sort gives the order F5, F6 and F7 give on the screen
// and saves it as Save Changes does; --list prints the entries as the list shows
// them, as UTF-8 with no control byte; the failures end with their exit codes and
// a line on standard error.
#include "editor/batch_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "editor/directory_file.h"
#include "editor/main_screen.h"
#include "editor/program.h"
#include "support/cell_text.h"
#include "support/directory_fixture.h"
#include "support/faulty_files.h"
#include "support/file_bytes.h"
#include "support/kit_fixture.h"
#include "support/temp_dir.h"
#include "support/text_lines.h"
#include "support/watching_host.h"
#include "tools/demo_directory.h"
#include "tui/host.h"
#include "tui/keyboard.h"

namespace {

using testing_support::Lines;

namespace fs = std::filesystem;
using testing_support::FaultyFiles;
using testing_support::ShortWrite;
using tui::platform::FileOp;
using testing_support::ReadFile;
using testing_support::WriteFile;
using tui::platform::DosDiskWriteError;

constexpr std::uint8_t Esc = 27;

// Builds a file header that claims the given number of entries, whatever records follow it. The
// count goes into bytes 6 and 7, low byte first: 999 is 0x3E7, so byte 6 becomes 0xE7 and byte 7
// becomes 0x03. The other bytes stay those of the demo directory.
std::string Header(int count) {
  std::string header = demo::MakeDemoDirectory().substr(0, demo::HeaderSize);
  header[6] = static_cast<char>(count & 0xFF);
  header[7] = static_cast<char>(count >> 8);
  return header;
}

// No byte of the text is a control character but the tab and the new line, none is
// DEL, and no character is one of the C1 controls (U+0080 to U+009F).
void ExpectNoControlBytes(const std::string& text) {
  // An ASSERT in a helper like this one returns from the helper and not from the test, so the
  // caller goes on after a failure. In UTF-8 the C1 controls are the pairs C2 80 to C2 9F, hence
  // the look at the byte after a C2: the cent sign, C2 A2, passes.
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto b = static_cast<unsigned char>(text[i]);
    ASSERT_FALSE(b < 0x20 && b != '\t' && b != '\n') << "byte " << int(b) << " at " << i;
    ASSERT_NE(b, 0x7F) << "at " << i;
    ASSERT_FALSE(b == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) < 0xA0)
        << "a C1 control at " << i;
  }
}

// Runs the whole program inside a fresh temporary directory that is also the working directory, so
// a run without a path finds its TELIX.FON there. The loaded directory and the main bar are
// globals of the editor, so they are cleared around each test to keep one test's state out of the
// next.
class BatchRunTest : public testing_support::KitFixture<testing_support::WatchingHost> {
 protected:
  BatchRunTest() : cd_(dir_.Path()) {}
  void SetUp() override {
    KitFixture::SetUp();
    testing_support::ClearDirectory();
  }
  void TearDown() override {
    editor::MainBar.reset();
    testing_support::ClearDirectory();
  }

  // The program with this command tail, to its end: the exit code.
  int Run(const std::string& tail) {
    // The tail starts with a blank, as a DOS command tail does. Both outputs are emptied first, so
    // after a second run in the same test they hold that run's text alone.
    host.Tail = tail;
    host.StandardOutput.clear();
    host.StandardError.clear();
    try {
      // The program is expected to end by throwing ProgramExit. A plain return, or a script that
      // runs dry while the program still wants a key, gives -1, which matches none of the exit
      // codes the tests expect.
      editor::RunProgram();
    } catch (const tui::platform::ProgramExit& e) {
      report = e.Report;
      return e.Code;
    } catch (const tui::platform::InputExhausted&) {
      ADD_FAILURE() << "the program waits for input";
    }
    return -1;
  }

  fs::path In(const std::string& name) const { return dir_.Path() / name; }

  std::string report;  // a run-time error's report

 private:
  // Must stay declared before cd_: members are built in the order of their declaration, and the
  // constructor hands this directory's path to cd_.
  testing_support::TempDir dir_;
  testing_support::ChangeDir cd_;
};

// --- --sort and --list against the full screen --------------------------------------

struct SortCase {
  // One sort given in both ways: the word after --sort and the scan code of the key that must give
  // the same order on the screen.
  int count;
  const char* order;
  std::uint8_t key;
};

// GoogleTest finds this through the parameter's type, so it must stay in the same namespace as
// SortCase. A failing case is then described in words and not as raw bytes.
void PrintTo(const SortCase& c, std::ostream* os) { *os << c.count << " entries, " << c.order; }

class BatchSortTest : public BatchRunTest, public ::testing::WithParamInterface<SortCase> {};

TEST_P(BatchSortTest, SortsAndListsAsTheScreenShowsAfterTheSortKey) {
  const SortCase& c = GetParam();
  const std::string original = c.count == demo::EntryCount ? demo::MakeDemoDirectory() : demo::MakeDirectoryOf(c.count);
  fs::create_directory(In("screen"));
  fs::create_directory(In("batch"));
  WriteFile(In("screen") / "TELIX.FON", original);
  WriteFile(In("batch") / "TELIX.FON", original);

  // On the screen: the sort key, then Save Changes; the list as it stands when the
  // Esc is read.
  std::optional<tui::platform::CellBuffer> sorted;
  // An extended key is read as two bytes, a 0 and then the scan code. The reads are therefore 0,
  // the sort key's scan code, Esc and S, and the third one comes after the sort and before the Esc
  // has changed the screen.
  int reads = 0;
  host.OnKeyRead = [&] {
    if (++reads == 3) sorted = host.Screen();
  };
  host.PushExtended(c.key);
  host.PushChar(Esc);
  host.PushChar('S');
  ASSERT_EQ(Run(" screen"), 0);
  // The callback refers to locals of this test, so it is taken off before the runs that follow.
  // The check after it fails if the third read never came, since the optional would still be
  // empty.
  host.OnKeyRead = nullptr;
  ASSERT_TRUE(sorted);

  EXPECT_EQ(Run(std::string(" --sort ") + c.order + " batch"), 0);
  EXPECT_EQ(host.StandardOutput, "");
  EXPECT_EQ(host.StandardError, "");
  const std::string saved = ReadFile(In("batch") / "TELIX.FON");
  EXPECT_EQ(saved.size(), original.size());
  // Comparing inside EXPECT_TRUE keeps two whole binary files out of the failure text. The next
  // check is needed as well: if neither way sorted anything, the two files would also be equal.
  EXPECT_TRUE(saved == ReadFile(In("screen") / "TELIX.FON")) << "the same order as the sort key's, saved alike";
  EXPECT_TRUE(saved != original);
  EXPECT_TRUE(ReadFile(In("batch") / "TELIX.BAK") == original) << "the backup is the file as it was";

  // The list of the sorted file, line by line as the screen's first page shows it.
  EXPECT_EQ(Run(" --list batch"), 0);
  EXPECT_EQ(host.StandardError, "");
  ExpectNoControlBytes(host.StandardOutput);
  const std::vector<std::string> lines = Lines(host.StandardOutput);
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(c.count));
  // Reads one field off the kept screen, drops the blanks that pad it and converts it to UTF-8.
  // For a field of blanks the search gives npos, and npos + 1 wraps to 0, so the whole text is
  // erased and the field comes out empty.
  const auto shown = [&](int row, int col, int width) {
    std::string text = testing_support::CellText(*sorted, row, col, width);
    text.erase(text.find_last_not_of(' ') + 1);
    return tui::Utf8FromCp437(text);
  };
  // Entry 1 stands on row 6 and entry 18 on row 23. The loop reads 18 lines of the listing
  // whatever the count, so a case with fewer entries would index past the end of the vector.
  for (int k = 1; k <= 18; ++k) {
    const int row = k + 5;
    // The place and the number of times are padded on the left on the screen but not in the
    // listing, so their leading blanks go too. The name keeps its own leading blanks, as they
    // belong to the entry.
    std::string place = shown(row, 3, 3);
    place.erase(0, place.find_first_not_of(' '));
    std::string times = shown(row, 60, 5);
    times.erase(0, times.find_first_not_of(' '));
    const std::string expected = place + "\t" + shown(row, 7, 25) + "\t" + shown(row, 33, 17) + "\t" +
                                 shown(row, 51, 8) + "\t" + times;
    EXPECT_EQ(lines[static_cast<std::size_t>(k - 1)], expected) << "entry " << k;
  }
}

// Each order runs on the demo directory and on 999 entries, the largest number that fits the three
// columns of the place.
INSTANTIATE_TEST_SUITE_P(Orders, BatchSortTest,
                         ::testing::Values(SortCase{demo::EntryCount, "name", tui::scan::F5},
                                           SortCase{demo::EntryCount, "laston", tui::scan::F6},
                                           SortCase{demo::EntryCount, "times", tui::scan::F7},
                                           SortCase{999, "name", tui::scan::F5},
                                           SortCase{999, "laston", tui::scan::F6},
                                           SortCase{999, "times", tui::scan::F7}));

// --- --list's fields -----------------------------------------------------------------

TEST_F(BatchRunTest, ListShowsEachByteAsTheScreensGlyphWithoutTrailingBlanks) {
  // A name with control bytes, a tab, DEL, a NUL inside and blanks after; a number
  // in its NULs; an empty date; the largest count.
  testing_support::FillDirectory({
      {std::string("\x01\x1b[2J\t\x7f" "A\0B  ", 12), "555-0100", "", 65535},
      {"  Indented", std::string("\x9b" "1\0\0", 4), "123199", 7},
      {std::string(25, 'N'), std::string(17, '9'), "0101", 0},
  });
  // The entries were filled into the global directory just to get their record bytes, which are
  // joined here behind a header that counts 3. The directory is cleared before the run, so what is
  // listed must have come from the file.
  std::string file = Header(3);
  for (int k = 1; k <= 3; ++k) {
    const auto& bytes = editor::Directory.Entries[static_cast<std::size_t>(k)]->Bytes;
    file.append(bytes.begin(), bytes.end());
  }
  testing_support::ClearDirectory();
  WriteFile(In("TELIX.FON"), file);

  EXPECT_EQ(Run(" --list"), 0);
  // In the first name 01 becomes a smiling face, 1B a left arrow, the tab a circle, 7F a house and
  // the inner NUL a blank, so the tabs left in the output are the field separators. The date 0101
  // has no year: it shows as 01-01- followed by blanks, and those are cut. An empty date keeps
  // just its two dashes and the blanks before them.
  EXPECT_EQ(host.StandardOutput,
            "1\t\u263A\u2190[2J\u25CB\u2302A B\t555-0100\t  -  -\t65535\n"
            "2\t  Indented\t\u00A21\t12-31-99\t7\n"
            "3\t" + std::string(25, 'N') + "\t" + std::string(17, '9') + "\t01-01-\t0\n");
  ExpectNoControlBytes(host.StandardOutput);
  EXPECT_EQ(host.StandardError, "");
  EXPECT_EQ(ReadFile(In("TELIX.FON")), file) << "a listing writes nothing";
  EXPECT_FALSE(fs::exists(In("TELIX.BAK")));
}

// --- Failures --------------------------------------------------------------------------

struct FailureCase {
  const char* name;
  const char* tail;
  const char* file;  // what TELIX.FON holds: "" none, "short" a header cut short, "none" no entries
  int code;
  const char* said;  // the line on standard error after "dialshift: " and the path
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class BatchFailureTest : public BatchRunTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(BatchFailureTest, EndsWithItsCodeAndOneLineOnStandardError) {
  const FailureCase& c = GetParam();
  const std::string kind = c.file;
  // Stays empty when no file is written. The later comparison then needs ReadFile to give an empty
  // string for a file that is not there.
  std::string file;
  if (kind == "short") file = Header(5).substr(0, 40);
  if (kind == "none") file = Header(0);
  if (!kind.empty()) WriteFile(In("TELIX.FON"), file);

  EXPECT_EQ(Run(c.tail), c.code);
  EXPECT_EQ(host.StandardOutput, "");
  EXPECT_EQ(host.StandardError, "dialshift: " + In("TELIX.FON").string() + ": " + c.said + "\n");
  EXPECT_EQ(ReadFile(In("TELIX.FON")), file) << "the file as it was";
  EXPECT_FALSE(fs::exists(In("TELIX.BAK")));
  // Entries of 0 hertz may stand in the log; a tone would have another frequency.
  for (const auto& event : host.SpeakerLog) EXPECT_EQ(event.Hertz, 0u) << "nothing sounds";
}

// No name generator is given, so GoogleTest numbers these cases. Their names, which hold commas
// and blanks that a test name may not have, appear through PrintTo.
INSTANTIATE_TEST_SUITE_P(
    Load, BatchFailureTest,
    ::testing::Values(
        FailureCase{"list, missing", " --list", "", 1,
                    "The file TELIX.FON does not exist! You must be in the directory which contains the Telix "
                    "phone file you wish to edit."},
        FailureCase{"sort, missing", " --sort name", "", 1, "The file TELIX.FON does not exist! You must be "
                                                             "in the directory which contains the Telix phone "
                                                             "file you wish to edit."},
        FailureCase{"list, read error", " --list", "short", 1, "Error reading TELIX.FON file."},
        FailureCase{"sort, read error", " --sort times", "short", 1, "Error reading TELIX.FON file."},
        FailureCase{"sort, no entries", " --sort laston", "none", 1, "There are no entries in TELIX.FON to process!"}));

TEST_F(BatchRunTest, SortWithoutABackupSavesNothingAndEndsWithCodeOne) {
  const std::string original = demo::MakeDirectoryOf(30);
  WriteFile(In("TELIX.FON"), original);
  // Both ways of making the backup have to fail, the temporary file beside it and the file created
  // directly. With one of them left working the save could still get its backup and go on.
  host.SetFileServices(std::make_unique<FaultyFiles>(
      std::vector<FaultyFiles::Fault>{{FileOp::CreateTemporaryBeside, ".BAK"}, {FileOp::Create, ".BAK"}}));

  EXPECT_EQ(Run(" --sort name"), 1);
  EXPECT_EQ(host.StandardError, "dialshift: " + In("TELIX.FON").string() +
                                    ": Could not create backup file of TELIX.FON. Nothing was saved.\n");
  EXPECT_TRUE(ReadFile(In("TELIX.FON")) == original);
  EXPECT_FALSE(fs::exists(In("TELIX.BAK")));
}

TEST_F(BatchRunTest, AFileNamedDotBakIsNeverItsOwnBackup) {
  // Its backup would be itself: the screen asks, a run without a screen saves nothing.
  const std::string original = demo::MakeDirectoryOf(30);
  WriteFile(In("old.bak"), original);
  EXPECT_EQ(Run(" --sort name old.bak"), 1);
  EXPECT_NE(host.StandardError.find("Could not create backup file of old.bak. Nothing was saved."), std::string::npos);
  EXPECT_TRUE(ReadFile(In("old.bak")) == original);

  // The same file on the screen: Esc and S start the save, and Q answers the question about the
  // backup. The text is taken again at each key read, so what remains at the end is the screen as
  // it stood when Q was read.
  host.PushChar(Esc);
  host.PushChar('S');
  host.PushChar('Q');  // Quit but don't save
  std::string asked;
  host.OnKeyRead = [&] { asked = host.ScreenText(); };
  EXPECT_EQ(Run(" old.bak"), 0);
  EXPECT_NE(asked.find("Could not create backup file of old.bak"), std::string::npos) << asked;
  EXPECT_TRUE(ReadFile(In("old.bak")) == original);
}

TEST_F(BatchRunTest, AFailedWriteEndsWithItsErrorAndLeavesTheOldFile) {
  const std::string original = demo::MakeDirectoryOf(30);
  WriteFile(In("OTHER.FON"), original);
  // The fault names the temporary file of the new directory and so misses the writes of the
  // backup. That is why OTHER.BAK is complete although the save failed.
  host.SetFileServices(std::make_unique<FaultyFiles>(
      std::vector<FaultyFiles::Fault>{{FileOp::Write, ".OTHER.FON.", DosDiskWriteError}}));

  EXPECT_EQ(Run(" --sort times OTHER.FON"), DosDiskWriteError);
  EXPECT_NE(report.find("Runtime error 101"), std::string::npos) << report;
  EXPECT_TRUE(ReadFile(In("OTHER.FON")) == original) << "the safe save kept the old file";
  EXPECT_TRUE(ReadFile(In("OTHER.BAK")) == original) << "the backup beside it, named after it";
}

TEST_F(BatchRunTest, PathsInReportsShowNoControlBytes) {
  const std::string dir = "dir\x1b]0;title\x07\x1b[31m\xc3\xa9";  // an escape sequence and an é
  fs::create_directory(In(dir));
  EXPECT_EQ(Run(" --list " + dir), 1);
  ExpectNoControlBytes(host.StandardError);
  // Each control byte turns into one question mark: the first escape gives one, the bell and the
  // second escape give two in a row. The two bytes of the é are no control character and pass
  // unchanged. The text sought starts at the slash because the temporary directory's path before
  // it varies.
  EXPECT_NE(host.StandardError.find("/dir?]0;title??[31m\u00E9/TELIX.FON: The file TELIX.FON does not exist!"),
            std::string::npos)
      << host.StandardError;
}

}  // namespace
