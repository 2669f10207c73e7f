#include "tui/platform/files/host_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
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

// Nameless where the file system allows it, named where it does not: either way the
// file takes its hidden name only once linked, and the rename makes it the file
// under the name already on disk, with the old file's permission bits.
TEST_F(HostFilesTest, TemporaryBesideIsNamedOnlyWhenLinkedAndRenamesOverTheStoredName) {
  for (const auto names : {HostFiles::TemporaryNames::NamelessWherePossible, HostFiles::TemporaryNames::AlwaysNamed}) {
    const bool alwaysNamed = names == HostFiles::TemporaryNames::AlwaysNamed;
    SCOPED_TRACE(alwaysNamed ? "always named" : "nameless");
    HostFiles host(names);
    WriteFile(dir.File("telix.fon"), "old");
    fs::permissions(dir.File("telix.fon"), fs::perms(0640));
    Files::Handle h = Files::NoHandle;
    std::string temporary;
    bool named = false;
    ASSERT_EQ(host.CreateTemporaryBeside(dir.File("TELIX.FON"), h, temporary, named), DosOk);
    EXPECT_EQ(named, alwaysNamed);
    EXPECT_EQ(fs::path(temporary).parent_path(), dir.Path());
    EXPECT_EQ(fs::path(temporary).filename().string().rfind(".telix.fon.", 0), 0u) << temporary;
    EXPECT_EQ(Names(dir.Path()).size(), named ? 2u : 1u);
    std::size_t moved = 0;
    EXPECT_EQ(host.Write(h, "new", 3, moved), DosOk);
    EXPECT_EQ(host.KeepOwner(h, dir.File("TELIX.FON")), DosOk);
    EXPECT_EQ(host.Flush(h), DosOk);
    EXPECT_EQ(host.Link(h, temporary), DosOk);
    EXPECT_EQ(ReadFile(temporary), "new");
    EXPECT_EQ(host.Close(h), DosOk);
    EXPECT_EQ(host.Rename(temporary, dir.File("TELIX.FON")), DosOk);
    EXPECT_EQ(host.SyncDirectory(dir.File("TELIX.FON")), DosOk);
    EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"telix.fon"});
    EXPECT_EQ(ReadFile(dir.File("telix.fon")), "new");
    EXPECT_EQ(fs::status(dir.File("telix.fon")).permissions(), fs::perms(0640));
    EXPECT_EQ(host.CreateTemporaryBeside(dir.File("nodir/x"), h, temporary, named), DosPathNotFound);
  }
}

// Links are the caller's to follow: LinkTarget says where one leads, a rename
// replaces the link itself, and a rewrite in place refuses to write through it.
TEST_F(HostFilesTest, ALinkIsFollowedOnlyThroughLinkTarget) {
  fs::create_directory(dir.Path() / "store");
  WriteFile(dir.File("store/real.fon"), "old");
  fs::create_symlink("store/real.fon", dir.Path() / "TELIX.FON");
  fs::create_symlink("nowhere", dir.Path() / "DANGLING");
  EXPECT_EQ(files.LinkTarget(dir.File("TELIX.FON")), fs::canonical(dir.Path() / "store/real.fon").string());
  EXPECT_EQ(files.LinkTarget(dir.File("store/real.fon")), dir.File("store/real.fon"));
  FileStatus status;
  ASSERT_EQ(files.Status(dir.File("TELIX.FON"), status), DosOk);
  EXPECT_TRUE(status.Linked);
  EXPECT_EQ(status.Size, 3u);
  EXPECT_EQ(status.Links, 1u);
  ASSERT_EQ(files.Status(dir.File("DANGLING"), status), DosOk);
  EXPECT_TRUE(status.Linked);
  EXPECT_EQ(status.Links, 0u);
  EXPECT_EQ(files.Status(dir.File("missing"), status), DosFileNotFound);

  Files::Handle h = Files::NoHandle;
  bool created = false;
  EXPECT_EQ(files.OpenForRewrite(dir.File("TELIX.FON"), h, created), DosAccessDenied);
  EXPECT_EQ(files.OpenForRewrite(dir.File("DANGLING"), h, created), DosAccessDenied);
  EXPECT_FALSE(fs::exists(dir.Path() / "nowhere")) << "a rewrite never creates a link's target";
  std::string temporary;
  bool named = false;
  ASSERT_EQ(files.CreateTemporaryBeside(dir.File("TELIX.FON"), h, temporary, named), DosOk);
  EXPECT_EQ(fs::path(temporary).parent_path(), dir.Path()) << "beside the link, not its target";
  EXPECT_EQ(files.Link(h, temporary), DosOk);
  EXPECT_EQ(files.Close(h), DosOk);
  EXPECT_EQ(files.Rename(temporary, dir.File("TELIX.FON")), DosOk);
  EXPECT_FALSE(fs::is_symlink(dir.Path() / "TELIX.FON"));
  EXPECT_EQ(ReadFile(dir.File("store/real.fon")), "old");
}

// A rewrite in place keeps the bytes it does not write; the size is set apart.
TEST_F(HostFilesTest, OpenForRewriteNeverTruncatesAndSetSizeCuts) {
  WriteFile(dir.File("file"), "0123456789");
  Files::Handle h = Files::NoHandle;
  bool created = true;
  ASSERT_EQ(files.OpenForRewrite(dir.File("FILE"), h, created), DosOk);
  EXPECT_FALSE(created);
  std::size_t moved = 0;
  EXPECT_EQ(files.Write(h, "ab", 2, moved), DosOk);
  EXPECT_EQ(ReadFile(dir.File("file")), "ab23456789");
  EXPECT_EQ(files.SetSize(h, 4), DosOk);
  EXPECT_EQ(files.Seek(h, 1), DosOk);
  EXPECT_EQ(files.Write(h, "X", 1, moved), DosOk);
  EXPECT_EQ(files.Close(h), DosOk);
  EXPECT_EQ(ReadFile(dir.File("file")), "aX23");
  ASSERT_EQ(files.OpenForRewrite(dir.File("new"), h, created), DosOk);
  EXPECT_TRUE(created);
  EXPECT_EQ(files.Close(h), DosOk);
  EXPECT_TRUE(fs::exists(dir.Path() / "new"));
  fs::create_directory(dir.Path() / "sub");
  EXPECT_EQ(files.OpenForRewrite(dir.File("sub"), h, created), DosAccessDenied);
  EXPECT_EQ(files.Seek(h, 0), DosInvalidHandle);
}

// What a killed save left (an unlocked file of the pattern) goes; a live save's
// file and every other name stay.
TEST_F(HostFilesTest, StaleTemporariesAreRemovedAndLiveOnesKept) {
  WriteFile(dir.File("TELIX.FON"), "file");
  WriteFile(dir.File(".TELIX.FON.aB3dE9"), "left by a killed save");
  for (const char* other : {".TELIX.FON.toolong7", ".TELIX.BAK.aB3dE9", ".TELIX.FON.a-b_c!"})
    WriteFile(dir.File(other), "not of the pattern");
  HostFiles live(HostFiles::TemporaryNames::AlwaysNamed);
  Files::Handle h = Files::NoHandle;
  std::string temporary;
  bool named = false;
  ASSERT_EQ(live.CreateTemporaryBeside(dir.File("TELIX.FON"), h, temporary, named), DosOk);
  EXPECT_EQ(files.RemoveStaleTemporaries(dir.File("TELIX.FON")), DosOk);
  const std::vector<std::string> left = Names(dir.Path());
  EXPECT_EQ(std::count(left.begin(), left.end(), ".TELIX.FON.aB3dE9"), 0);
  EXPECT_EQ(left.size(), 5u);
  EXPECT_TRUE(fs::exists(temporary)) << "a live save's file";
  EXPECT_EQ(live.Close(h), DosOk);
  EXPECT_EQ(files.RemoveStaleTemporaries(dir.File("TELIX.FON")), DosOk);
  EXPECT_FALSE(fs::exists(temporary)) << "once closed and never renamed, it is stale";
}

// Root may give any owner; another user gets "access denied" for an owner not his,
// and the permission bits all the same.
TEST_F(HostFilesTest, KeepOwnerGivesTheOwnerOrSaysAccessDenied) {
  if (geteuid() != 0) GTEST_SKIP() << "giving a file to another user needs root";
  WriteFile(dir.File("TELIX.FON"), "file");
  ASSERT_EQ(chown(dir.File("TELIX.FON").c_str(), 4321, 4322), 0);
  fs::permissions(dir.File("TELIX.FON"), fs::perms(0604));
  chmod(dir.Path().c_str(), 0777);
  const auto newFile = [this](Files& host, Files::Handle& h, std::string& temporary) {
    bool named = false;
    return host.CreateTemporaryBeside(dir.File("TELIX.FON"), h, temporary, named);
  };
  Files::Handle h = Files::NoHandle;
  std::string temporary;
  ASSERT_EQ(newFile(files, h, temporary), DosOk);
  EXPECT_EQ(files.KeepOwner(h, dir.File("TELIX.FON")), DosOk);
  struct stat st{};
  ASSERT_EQ(fstat(h, &st), 0);
  EXPECT_EQ(st.st_uid, 4321u);
  EXPECT_EQ(st.st_gid, 4322u);
  EXPECT_EQ(st.st_mode & 07777, 0604u);
  EXPECT_EQ(files.Close(h), DosOk);

  const int code = testing_support::RunAs(1234, 1234, [&] {
    HostFiles other;
    Files::Handle mine = Files::NoHandle;
    std::string path;
    if (newFile(other, mine, path) != DosOk) return 10;
    if (other.KeepOwner(mine, dir.File("TELIX.FON")) != DosAccessDenied) return 11;
    struct stat given{};
    if (fstat(mine, &given) != 0 || given.st_uid != 1234 || (given.st_mode & 07777) != 0604) return 12;
    return 0;
  });
  EXPECT_EQ(code, 0);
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
