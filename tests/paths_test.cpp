/*
 * Checks the existence tests against a real directory tree, and the functions that split a path
 * against plain strings. SetUp installs the host before the tree is built, and each case is then
 * put to FileExists, DirExists and PathExists together, since the same path may be a yes for one
 * and a no for another.
 */
#include "tui/paths.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "support/temp_dir.h"
#include "tui/platform/testing/headless.h"

namespace {

namespace fs = std::filesystem;
using testing_support::TempDir;

// A tree with the entries that trip up existence tests.
class PathsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tui::platform::UseHost(host);
    fs::create_directories(Root() + "/Telix/sub");
    fs::create_directory(Root() + "/TELIX.BAK");  // a directory named like a file
    std::ofstream(Root() + "/Telix/Telix.Fon") << "x";
    // "?" and "*" are characters of these names, not wildcards.
    fs::create_directories(Root() + "/a*b");
    std::ofstream(Root() + "/a*b/TELIX.FON") << "x";
    fs::create_directory(Root() + "/what?");
    std::ofstream(Root() + "/whatX.fon") << "x";
    std::ofstream(Root() + "/Telix/.hidden.fon") << "x";
    // Only created, not opened: opening a FIFO blocks until its other end is opened too.
    mkfifo((Root() + "/Telix/pipe.fon").c_str(), 0644);
    long_ = Root();
    // Five names of 60 letters, each with its slash, add 5 * 61 = 305 characters: the whole path
    // passes 255 while each single name stays well below it.
    for (int i = 0; i < 5; ++i) long_ += "/" + std::string(60, static_cast<char>('k' + i));
    fs::create_directories(long_);
    std::ofstream(long_ + "/long file name.extension") << "x";
  }
  std::string Root() const { return dir.Path().string(); }

  tui::platform::Headless host;
  TempDir dir;
  std::string long_;
};

TEST_F(PathsTest, FileDirectoryAndEntryExistence) {
  struct Case {
    std::string path;
    bool file, directory, entry;  // entry: PathExists, an entry named exactly so
  } cases[] = {
      {"/Telix/Telix.Fon", true, false, true},
      {"/telix/TELIX.FON", false, false, false},  // only the last name ignores case
      {"/Telix/telix.fon", true, false, false},
      {"/TELIX.BAK", false, true, true},
      {"/telix.bak/", false, true, false},
      {"/Telix", false, true, true},
      {"/Telix/", false, true, true},
      {"/Telix//", false, true, true},
      {"/Telix/sub/..", false, true, true},
      {"/missing/..", false, false, false},
      {"/Telix/.hidden.fon", false, false, true},  // hidden: missing for FileExists
      {"/Telix/pipe.fon", false, false, true},     // a FIFO is a system entry
      {"/Telix/missing.fon", false, false, false},
      {"/Telix/*.fon", false, false, false},
      {"/Tel?x", false, false, false},
      {"/a*b", false, true, true},
      {"/a*b/", false, true, true},
      {"/a*b/telix.fon", true, false, false},
      {"/what?", false, true, true},
      {"/what?.fon", false, false, false},  // never whatX.fon
      {"/WHAT?", false, true, false},
      {"/Telix/Telix.Fon/", false, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    // FileExists and DirExists ignore case in the last name alone, while PathExists wants it
    // exact: /Telix/telix.fon is a file, but no entry of that spelling.
    EXPECT_EQ(tui::FileExists(Root() + c.path), c.file);
    EXPECT_EQ(tui::DirExists(Root() + c.path), c.directory);
    EXPECT_EQ(tui::PathExists(Root() + c.path), c.entry);
  }
  const std::string longFile = long_ + "/LONG FILE NAME.EXTENSION";
  // Keeps the two checks below meaningful, as a shorter path would not test the length. The
  // capitals also make the search ignore case at that depth.
  ASSERT_GT(longFile.size(), 255u);
  EXPECT_TRUE(tui::FileExists(longFile));
  EXPECT_TRUE(tui::DirExists(long_ + "/"));
}

TEST_F(PathsTest, NoDrivesExistOnThisHost) {
  testing_support::ChangeDir inside(dir.Path());
  // A relative name, so the working directory must already be inside the temporary tree.
  fs::create_directory("c:");
  // Shows that the directory is really there, so the refusal of c: below comes from DirExists and
  // not from a missing entry.
  EXPECT_TRUE(fs::is_directory("c:"));
  for (const char* p : {"c:", "C:", "c:/", "/", ""}) {
    SCOPED_TRACE(p);
    EXPECT_FALSE(tui::DirExists(p));
  }
  for (char c : {'A', 'c', 'Z', '1', ':'}) EXPECT_FALSE(tui::DriveExists(c));
  EXPECT_TRUE(tui::DirExists(".."));
  EXPECT_TRUE(tui::DirExists("Telix"));
}

TEST(PathParts, DirNameAndExtensionAreNeverCut) {
  struct Case {
    std::string path, dir, nameExt, name;
  } cases[] = {
      {"/home/t/TELIX.FON", "/home/t/", "TELIX.FON", "TELIX"},
      {"/TELIX.FON", "/", "TELIX.FON", "TELIX"},
      {"TELIX.FON", "", "TELIX.FON", "TELIX"},
      {"/d/A.B.C", "/d/", "A.B.C", "A"},
      {"/d/Bulletin boards.phonebook", "/d/", "Bulletin boards.phonebook", "Bulletin boards"},
      {"/d/.profile", "/d/", ".profile", ""},
      {std::string(300, 'x') + "/name.ext", std::string(300, 'x') + "/", "name.ext", "name"},
  };
  // DirOf keeps the final slash, so directory and name with extension join up to the path again.
  // NameOf stops at the first dot: A.B.C gives A, and .profile gives an empty name.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(tui::DirOf(c.path), c.dir);
    EXPECT_EQ(tui::NameExtOf(c.path), c.nameExt);
    EXPECT_EQ(tui::NameOf(c.path), c.name);
  }
}

}  // namespace
