// The colour count read from compiled terminfo entries: both formats, the places
// they are looked for, and files that are missing, short or not entries at all.
#include "tui/platform/terminal/terminfo.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "support/file_bytes.h"
#include "support/temp_dir.h"

namespace {

using tui::platform::ColoursOfEntry;
using tui::platform::TerminfoColours;
using tui::platform::TerminfoPlaces;
using testing_support::TempDir;
using testing_support::WriteFile;

void PutLittleEndian(std::string& out, long value, int width) {
  for (int i = 0; i < width; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// A compiled entry with Numbers as its numeric capabilities; Extended gives 32-bit
// numbers. The names section has an odd length, so the numbers need the pad byte.
std::string Entry(std::vector<long> numbers, bool extended) {
  const std::string names = "test|a terminal";  // 15 bytes and the NUL: 16
  const std::string bools = "\x01\x00\x01";      // 3: 16 + 3 is odd
  std::string out;
  PutLittleEndian(out, extended ? 01036 : 0432, 2);
  PutLittleEndian(out, static_cast<long>(names.size() + 1), 2);
  PutLittleEndian(out, static_cast<long>(bools.size()), 2);
  PutLittleEndian(out, static_cast<long>(numbers.size()), 2);
  PutLittleEndian(out, 0, 2);  // strings
  PutLittleEndian(out, 0, 2);  // string table
  out += names;
  out += '\0';
  out += bools;
  out += '\0';  // pad to an even offset
  for (long n : numbers) PutLittleEndian(out, n, extended ? 4 : 2);
  return out;
}

std::vector<long> WithColours(long colours) {
  std::vector<long> numbers(15, -1);
  numbers[0] = 80;  // cols
  numbers[13] = colours;
  return numbers;
}

TEST(Terminfo, ColoursOfEntriesAndOfBytesThatAreNone) {
  struct Case {
    const char* Name;
    std::string Bytes;
    int Colours;
  } cases[] = {
      {"Legacy8", Entry(WithColours(8), false), 8},
      {"Legacy256", Entry(WithColours(256), false), 256},
      {"Extended256", Entry(WithColours(256), true), 256},
      {"ExtendedDirect", Entry(WithColours(0x1000000), true), 0x1000000},
      {"Absent", Entry(WithColours(-1), false), -1},
      {"Cancelled", Entry(WithColours(-2), true), -1},
      {"TooFewNumbers", Entry(std::vector<long>(13, 8), false), -1},
      {"Truncated", Entry(WithColours(256), true).substr(0, 40), -1},
      {"BadMagic", "\x1f\x8b" + Entry(WithColours(256), false).substr(2), -1},
      {"Empty", "", -1},
      {"HeaderOnly", Entry({}, false), -1},
  };
  for (const Case& c : cases) EXPECT_EQ(ColoursOfEntry(c.Bytes), c.Colours) << c.Name;
}

TEST(Terminfo, LookedForWhereNcursesLooks) {
  TempDir dir;
  const auto place = [&dir](const std::string& sub, const std::string& term, long colours) {
    std::filesystem::create_directories(dir.Path() / sub / term.substr(0, 1));
    WriteFile(dir.Path() / sub / term.substr(0, 1) / term, Entry(WithColours(colours), true));
  };
  place("own", "alpha", 16);
  place("home/.terminfo", "alpha", 88);
  place("home/.terminfo", "beta", 88);
  place("dirs", "gamma", 256);
  std::filesystem::create_directories(dir.Path() / "hex" / "71");  // q as its hex code
  WriteFile(dir.Path() / "hex" / "71" / "qzhex", Entry(WithColours(8), false));

  TerminfoPlaces places{(dir.Path() / "own").string(),
                        (dir.Path() / "dirs").string() + "::" + (dir.Path() / "hex").string(),
                        (dir.Path() / "home").string()};
  EXPECT_EQ(TerminfoColours("alpha", places), 16) << "TERMINFO comes first";
  EXPECT_EQ(TerminfoColours("beta", places), 88) << "then ~/.terminfo";
  EXPECT_EQ(TerminfoColours("gamma", places), 256) << "then TERMINFO_DIRS";
  EXPECT_EQ(TerminfoColours("qzhex", places), 8) << "a directory named by the letter's hex code";
  EXPECT_EQ(TerminfoColours("nonesuch", places), -1);
  EXPECT_EQ(TerminfoColours("", places), -1);
  // A name that would reach outside the directories names no entry.
  EXPECT_EQ(TerminfoColours("../own/a/alpha", places), -1);
  EXPECT_EQ(TerminfoColours("..", places), -1);

  // Something that is not a regular file in an entry's place: no answer, and no wait.
  std::filesystem::create_directories(dir.Path() / "own" / "f");
  ASSERT_EQ(mkfifo((dir.Path() / "own" / "f" / "fifo").c_str(), 0600), 0);
  EXPECT_EQ(TerminfoColours("fifo", places), -1);
  std::filesystem::create_directories(dir.Path() / "own" / "d" / "dirent");
  EXPECT_EQ(TerminfoColours("dirent", places), -1);

  // The empty part of TERMINFO_DIRS stands for the system's directories, in its place.
  const auto dirs = places.Directories();
  ASSERT_GE(dirs.size(), 7u);
  EXPECT_EQ(dirs[3], "/etc/terminfo");
  EXPECT_EQ(dirs[6], (dir.Path() / "hex").string());
}

TEST(Terminfo, TheSystemsXtermEntries) {
  const TerminfoPlaces system{"", "", ""};
  if (TerminfoColours("xterm", system) < 0) GTEST_SKIP() << "no xterm entry installed";
  EXPECT_EQ(TerminfoColours("xterm", system), 8);
  EXPECT_EQ(TerminfoColours("xterm-256color", system), 256);
}

}  // namespace
