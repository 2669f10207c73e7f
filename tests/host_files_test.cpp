#include "tui/platform/host_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "support/child_process.h"
#include "support/file_bytes.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using namespace tui::platform;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

std::vector<std::string> Names(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class HostFilesTest : public ::testing::Test {
 protected:
  TempDir dir;
  HostFiles files;
};

TEST_F(HostFilesTest, LastNameMatchesIgnoringCaseAndCreateReusesTheStoredName) {
  WriteFile(dir.File("Telix.Fon"), "old contents");
  Files::Handle h = Files::NoHandle;
  ASSERT_EQ(files.Open(dir.File("TELIX.FON"), h), DosOk);
  char buf[32];
  std::size_t moved = 0;
  EXPECT_EQ(files.Read(h, buf, sizeof buf, moved), DosOk);
  EXPECT_EQ(std::string(buf, moved), "old contents");
  EXPECT_EQ(files.Close(h), DosOk);

  ASSERT_EQ(files.Create(dir.File("telix.fon"), h), DosOk);
  EXPECT_EQ(files.Write(h, "new", 3, moved), DosOk);
  EXPECT_EQ(moved, 3u);
  EXPECT_EQ(files.Close(h), DosOk);
  EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"Telix.Fon"});
  EXPECT_EQ(ReadFile(dir.File("Telix.Fon")), "new");

  EXPECT_EQ(files.Delete(dir.File("TELIX.fon")), DosOk);
  EXPECT_TRUE(Names(dir.Path()).empty());
}

TEST_F(HostFilesTest, AnExactMatchWinsOverAnotherCase) {
  WriteFile(dir.File("a.txt"), "lower");
  WriteFile(dir.File("A.TXT"), "upper");
  WriteFile(dir.File("A.txt"), "mixed");
  Files::Handle h = Files::NoHandle;
  ASSERT_EQ(files.Open(dir.File("A.txt"), h), DosOk);
  char buf[8];
  std::size_t moved = 0;
  EXPECT_EQ(files.Read(h, buf, sizeof buf, moved), DosOk);
  EXPECT_EQ(std::string(buf, moved), "mixed");
  EXPECT_EQ(files.Close(h), DosOk);
  DirEntry e;
  // No exact match: the first equal name in byte order.
  ASSERT_EQ(files.FindFirstEntry(dir.File("a.TXT"), 0, e), DosOk);
  EXPECT_EQ(e.Name, "A.TXT");
}

// A short name is looked up in its case forms before the directory is read: a
// match in any form is found, digits and signs kept, and a miss stays a miss.
TEST_F(HostFilesTest, ShortNamesMatchInEveryCaseForm) {
  for (const char* stored : {"Ns", "x1Y", "ab-c", "MoNo"}) WriteFile(dir.File(stored), stored);
  struct Case {
    const char* Asked;
    const char* Found;  // "" for none
  } cases[] = {{"NS", "Ns"}, {"ns", "Ns"}, {"X1y", "x1Y"}, {"AB-C", "ab-c"}, {"mono", "MoNo"}, {"NT", ""}, {"x2y", ""}};
  for (const auto& c : cases) {
    DirEntry e;
    const DosError error = files.FindFirstEntry(dir.File(c.Asked), AttrAnyEntry, e);
    if (*c.Found) {
      EXPECT_EQ(error, DosOk) << c.Asked;
      EXPECT_EQ(e.Name, c.Found) << c.Asked;
    } else {
      EXPECT_EQ(error, DosFileNotFound) << c.Asked;
    }
  }
}

TEST_F(HostFilesTest, FailuresAnswerDosErrorNumbers) {
  fs::create_directory(dir.File("sub"));
  ASSERT_EQ(mkfifo(dir.File("pipe").c_str(), 0644), 0);
  Files::Handle h = 12345;
  struct Case {
    std::string path;
    int open, create;
  } cases[] = {
      {dir.File("missing"), DosFileNotFound, DosOk},
      {dir.File("nodir/x"), DosPathNotFound, DosPathNotFound},
      {dir.File("sub"), DosAccessDenied, DosAccessDenied},
      // A FIFO is refused at once, without waiting for a writer.
      {dir.File("PIPE"), DosAccessDenied, DosAccessDenied},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(files.Open(c.path, h), c.open);
    if (c.open != DosOk) {
      EXPECT_EQ(h, Files::NoHandle);
    }
    EXPECT_EQ(files.Create(c.path, h), c.create);
    if (c.create == DosOk) {
      EXPECT_EQ(files.Close(h), DosOk);
    }
  }
  EXPECT_EQ(files.Delete(dir.File("sub")), DosAccessDenied);
  EXPECT_EQ(files.Delete(dir.File("gone")), DosFileNotFound);

  // Only handles this object opened count: standard input is never closed by it.
  std::size_t moved = 0;
  char buf[4];
  EXPECT_EQ(files.Close(0), DosInvalidHandle);
  EXPECT_EQ(files.Read(0, buf, 4, moved), DosInvalidHandle);
  ASSERT_EQ(files.Open(dir.File("missing"), h), DosOk);
  EXPECT_EQ(files.Close(h), DosOk);
  EXPECT_EQ(files.Close(h), DosInvalidHandle);
  EXPECT_EQ(files.Write(h, "x", 1, moved), DosInvalidHandle);
}

TEST_F(HostFilesTest, FindFirstEntryGivesAttributesAndHonoursTheMask) {
  WriteFile(dir.File("Plain.FON"), "x");
  WriteFile(dir.File(".hidden"), "x");
  fs::create_directory(dir.File("Folder"));
  ASSERT_EQ(mkfifo(dir.File("fifo").c_str(), 0644), 0);
  struct Case {
    std::string name;
    std::uint8_t attr;
  } cases[] = {
      {"plain.fon", 0}, {".HIDDEN", AttrHidden}, {"folder", AttrDirectory}, {"FIFO", AttrSystem}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DirEntry e;
    ASSERT_EQ(files.FindFirstEntry(dir.File(c.name), AttrAnyEntry, e), DosOk);
    EXPECT_EQ(e.Attr, c.attr);
    // Without its bit in the mask, a hidden, system or directory entry is not found.
    EXPECT_EQ(files.FindFirstEntry(dir.File(c.name), 0, e) == DosOk, c.attr == 0);
  }
  DirEntry e;
  EXPECT_EQ(files.FindFirstEntry(dir.File("nothing"), AttrAnyEntry, e), DosFileNotFound);
  EXPECT_EQ(files.FindFirstEntry(dir.File("no/thing"), AttrAnyEntry, e), DosPathNotFound);
  ASSERT_EQ(files.FindFirstEntry(dir.File("*.fon"), 0, e), DosOk);
  EXPECT_EQ(e.Name, "Plain.FON");
  ASSERT_EQ(files.FindFirstEntry(dir.File("f?ld*"), AttrDirectory, e), DosOk);
  EXPECT_EQ(e.Name, "Folder");
  EXPECT_NE(files.FindFirstEntry(dir.File("*.xyz"), AttrAnyEntry, e), DosOk);

  fs::permissions(dir.File("Plain.FON"), fs::perms::owner_read);
  ASSERT_EQ(files.FindFirstEntry(dir.File("Plain.FON"), 0, e), DosOk);
  // Root may write anything, so only other users see the read-only bit.
  if (geteuid() != 0) {
    EXPECT_EQ(e.Attr, AttrReadOnly);
  }
}

TEST_F(HostFilesTest, PathsLongerThanDosLimitsKeepTheirFullLength) {
  std::string deep = dir.Path().string();
  for (int i = 0; i < 6; ++i) deep += "/" + std::string(50, static_cast<char>('a' + i));
  fs::create_directories(deep);
  const std::string path = deep + "/a name longer than eight.and a long extension";
  ASSERT_GT(path.size(), 300u);
  Files::Handle h = Files::NoHandle;
  ASSERT_EQ(files.Create(path, h), DosOk);
  EXPECT_EQ(files.Close(h), DosOk);
  EXPECT_TRUE(fs::exists(path));
  DirEntry e;
  ASSERT_EQ(files.FindFirstEntry(path, 0, e), DosOk);
  EXPECT_EQ(e.Name, "a name longer than eight.and a long extension");
}

TEST_F(HostFilesTest, TemporaryBesideRenamesOverTheStoredNameWithItsPermissions) {
  WriteFile(dir.File("telix.fon"), "old");
  fs::permissions(dir.File("telix.fon"), fs::perms(0640));
  Files::Handle h = Files::NoHandle;
  std::string temporary;
  ASSERT_EQ(files.CreateTemporaryBeside(dir.File("TELIX.FON"), h, temporary), DosOk);
  EXPECT_EQ(fs::path(temporary).parent_path(), dir.Path());
  EXPECT_EQ(fs::path(temporary).filename().string()[0], '.');
  std::size_t moved = 0;
  EXPECT_EQ(files.Write(h, "new", 3, moved), DosOk);
  EXPECT_EQ(files.Flush(h), DosOk);
  EXPECT_EQ(files.Close(h), DosOk);
  EXPECT_EQ(files.CopyPermissions(dir.File("TELIX.FON"), temporary), DosOk);
  EXPECT_EQ(files.Rename(temporary, dir.File("TELIX.FON")), DosOk);
  EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"telix.fon"});
  EXPECT_EQ(ReadFile(dir.File("telix.fon")), "new");
  EXPECT_EQ(fs::status(dir.File("telix.fon")).permissions(), fs::perms(0640));
  EXPECT_EQ(files.CreateTemporaryBeside(dir.File("nodir/x"), h, temporary), DosPathNotFound);
}

TEST_F(HostFilesTest, AFileBehindALinkIsReplacedWhereTheLinkPoints) {
  fs::create_directory(dir.Path() / "store");
  WriteFile(dir.File("store/real.fon"), "old");
  fs::create_symlink("store/real.fon", dir.Path() / "TELIX.FON");
  Files::Handle h = Files::NoHandle;
  std::string temporary;
  ASSERT_EQ(files.CreateTemporaryBeside(dir.File("TELIX.FON"), h, temporary), DosOk);
  EXPECT_EQ(fs::path(temporary).parent_path(), fs::canonical(dir.Path() / "store"))
      << "beside the real file, so the rename stays on its file system";
  std::size_t moved = 0;
  EXPECT_EQ(files.Write(h, "new", 3, moved), DosOk);
  EXPECT_EQ(files.Close(h), DosOk);
  EXPECT_EQ(files.Rename(temporary, dir.File("TELIX.FON")), DosOk);
  EXPECT_TRUE(fs::is_symlink(dir.Path() / "TELIX.FON"));
  EXPECT_EQ(ReadFile(dir.File("store/real.fon")), "new");
}

// Under a file-size limit, as the terminal platform runs the program: the short
// count is the answer, not a signal.
TEST_F(HostFilesTest, AWriteCutByTheFileSizeLimitReportsTheShortCount) {
  const std::string path = dir.File("limited");
  const int code = testing_support::RunUnderFileSizeLimit(1000, [&path] {
    HostFiles childFiles;
    Files::Handle h = Files::NoHandle;
    if (childFiles.Create(path, h) != DosOk) return 10;
    const std::string block(3000, 'x');
    std::size_t moved = 0;
    const DosError error = childFiles.Write(h, block.data(), block.size(), moved);
    return error == DosOk && moved == 1000 ? 0 : 11;
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(fs::file_size(path), 1000u);
}

TEST(HostFilesPaths, FullPathDrivesAndSplitting) {
  TempDir dir;
  testing_support::ChangeDir inside(dir.Path());
  HostFiles files;
  EXPECT_EQ(files.FullPath("TELIX.FON"), fs::current_path().string() + "/TELIX.FON");
  EXPECT_EQ(files.FullPath("/abs/x"), "/abs/x");
  for (int drive = 1; drive <= 26; ++drive) EXPECT_EQ(files.DriveSize(drive), -1);

  struct Case {
    std::string path, dir, name, ext;
  } cases[] = {
      {"/home/user/TELIX.FON", "/home/user/", "TELIX", ".FON"},
      {"/TELIX.FON", "/", "TELIX", ".FON"},
      {"TELIX.FON", "", "TELIX", ".FON"},
      {"dir.d/A.B.C", "dir.d/", "A", ".B.C"},
      {"/x/a-very-long-file-name.extension", "/x/", "a-very-long-file-name", ".extension"},
      {"/x/", "/x/", "", ""},
      {"C:TELIX.FON", "", "C:TELIX", ".FON"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const PathParts parts = SplitPath(c.path);
    EXPECT_EQ(parts.Dir, c.dir);
    EXPECT_EQ(parts.Name, c.name);
    EXPECT_EQ(parts.Ext, c.ext);
  }
}

}  // namespace
