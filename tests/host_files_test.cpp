#include "tui/platform/files/host_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "support/child_process.h"
#include "support/file_bytes.h"
#include "support/temp_dir.h"
#include "tui/platform/files/host_paths.h"

namespace {

namespace fs = std::filesystem;
using namespace tui::platform;
using testing_support::Names;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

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

// A directory held open, and a file named in it; closed when the test ends.
class InDirectory {
 public:
  InDirectory(Files& files, const fs::path& dir) : files_(files) {
    EXPECT_EQ(files.OpenDirectory(dir.string(), handle_), DosOk) << dir;
  }
  ~InDirectory() { static_cast<void>(files_.Close(handle_)); }
  InDirectory(const InDirectory&) = delete;
  InDirectory& operator=(const InDirectory&) = delete;
  Files::Handle Get() const { return handle_; }

 private:
  Files& files_;
  Files::Handle handle_ = Files::NoHandle;
};

// Nameless where the file system allows it, named where it does not: either way the
// file takes its hidden, marked name only once linked, and the rename in its
// directory makes it the file under the name already on disk.
TEST_F(HostFilesTest, TemporaryBesideIsNamedOnlyWhenLinkedAndRenamesOverTheStoredName) {
  for (const auto names : {HostFiles::TemporaryNames::NamelessWherePossible, HostFiles::TemporaryNames::AlwaysNamed}) {
    const bool alwaysNamed = names == HostFiles::TemporaryNames::AlwaysNamed;
    SCOPED_TRACE(alwaysNamed ? "always named" : "nameless");
    HostFiles host(names);
    WriteFile(dir.File("telix.fon"), "old");
    fs::permissions(dir.File("telix.fon"), fs::perms(0640));
    const InDirectory in(host, dir.Path());
    const std::string stored = host.NameIn(in.Get(), "TELIX.FON");
    EXPECT_EQ(stored, "telix.fon");
    FileStatus old;
    ASSERT_EQ(host.StatusIn(in.Get(), stored, old), DosOk);
    Files::Handle h = Files::NoHandle;
    std::string temporary;
    bool named = false;
    ASSERT_EQ(host.CreateTemporaryBeside(in.Get(), stored, h, temporary, named), DosOk);
    EXPECT_EQ(named, alwaysNamed);
    EXPECT_EQ(temporary.rfind(".telix.fon.dialshift-", 0), 0u) << temporary;
    EXPECT_EQ(Names(dir.Path()).size(), named ? 2u : 1u);
    std::size_t moved = 0;
    EXPECT_EQ(host.Write(h, "new", 3, moved), DosOk);
    EXPECT_EQ(host.KeepOwner(h, old), DosOk);
    EXPECT_EQ(host.Flush(h), DosOk);
    EXPECT_EQ(host.Link(h, in.Get(), temporary), DosOk);
    EXPECT_EQ(ReadFile(dir.File(temporary)), "new");
    EXPECT_EQ(host.Rename(in.Get(), temporary, stored), DosOk);
    EXPECT_EQ(host.Close(h), DosOk);
    EXPECT_EQ(host.SyncDirectory(in.Get()), DosOk);
    EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"telix.fon"});
    EXPECT_EQ(ReadFile(dir.File("telix.fon")), "new");
    EXPECT_EQ(fs::status(dir.File("telix.fon")).permissions(), fs::perms(0640));
    Files::Handle none = Files::NoHandle;
    EXPECT_EQ(host.OpenDirectory(dir.File("nodir"), none), DosPathNotFound);
  }
}

// Only FollowLink follows a link, once, through a chain of them (relative and
// absolute), to the directory and name of the file; every other call on a name
// refuses or replaces the link.
TEST_F(HostFilesTest, ALinkIsFollowedOnlyByFollowLink) {
  fs::create_directories(dir.Path() / "store/deeper");
  WriteFile(dir.File("store/deeper/real.fon"), "old");
  fs::create_symlink("deeper/real.fon", dir.Path() / "store/hop");
  fs::create_symlink((dir.Path() / "store/hop").string(), dir.Path() / "TELIX.FON");
  fs::create_symlink("nowhere", dir.Path() / "DANGLING");
  fs::create_symlink("store", dir.Path() / "FOLDER");
  const InDirectory in(files, dir.Path());
  Files::Handle h = Files::NoHandle;
  FileStatus status;
  EXPECT_NE(files.OpenIn(in.Get(), "TELIX.FON", Access::ReadWrite, h, status), DosOk);
  ASSERT_EQ(files.StatusIn(in.Get(), "TELIX.FON", status), DosOk);
  EXPECT_TRUE(status.Linked);

  Files::Handle target = Files::NoHandle;
  std::string name;
  ASSERT_EQ(files.FollowLink(in.Get(), "TELIX.FON", target, name), DosOk);
  EXPECT_EQ(name, "real.fon");
  ASSERT_EQ(files.OpenIn(target, name, Access::ReadOnly, h, status), DosOk);
  struct stat real{};
  ASSERT_EQ(stat(dir.File("store/deeper/real.fon").c_str(), &real), 0);
  EXPECT_EQ(status.Inode, real.st_ino);
  EXPECT_EQ(status.Kind, tui::platform::EntryKind::OrdinaryFile);
  EXPECT_EQ(files.Close(h), DosOk);
  EXPECT_EQ(files.Close(target), DosOk);
  EXPECT_NE(files.FollowLink(in.Get(), "DANGLING", target, name), DosOk);
  EXPECT_NE(files.FollowLink(in.Get(), "FOLDER", target, name), DosOk) << "a directory is no file";

  bool created = false;
  EXPECT_EQ(files.OpenForRewrite(in.Get(), "TELIX.FON", h, created), DosAccessDenied);
  EXPECT_EQ(files.OpenForRewrite(in.Get(), "DANGLING", h, created), DosAccessDenied);
  EXPECT_FALSE(fs::exists(dir.Path() / "nowhere")) << "a rewrite never creates a link's target";
  EXPECT_NE(files.OpenDirectoryIn(in.Get(), "FOLDER", h), DosOk);
  std::string temporary;
  bool named = false;
  ASSERT_EQ(files.CreateTemporaryBeside(in.Get(), "TELIX.FON", h, temporary, named), DosOk);
  EXPECT_EQ(files.Link(h, in.Get(), temporary), DosOk);
  EXPECT_EQ(files.Rename(in.Get(), temporary, "TELIX.FON"), DosOk);
  EXPECT_EQ(files.Close(h), DosOk);
  EXPECT_FALSE(fs::is_symlink(dir.Path() / "TELIX.FON"));
  EXPECT_EQ(ReadFile(dir.File("store/deeper/real.fon")), "old");
}

// A rewrite in place keeps the bytes it does not write; the size is set apart.
TEST_F(HostFilesTest, OpenForRewriteNeverTruncatesAndSetSizeCuts) {
  WriteFile(dir.File("file"), "0123456789");
  const InDirectory in(files, dir.Path());
  Files::Handle h = Files::NoHandle;
  bool created = true;
  ASSERT_EQ(files.OpenForRewrite(in.Get(), "file", h, created), DosOk);
  EXPECT_FALSE(created);
  std::size_t moved = 0;
  EXPECT_EQ(files.Write(h, "ab", 2, moved), DosOk);
  EXPECT_EQ(ReadFile(dir.File("file")), "ab23456789");
  EXPECT_EQ(files.SetSize(h, 4), DosOk);
  EXPECT_EQ(files.Seek(h, 1), DosOk);
  EXPECT_EQ(files.Write(h, "X", 1, moved), DosOk);
  EXPECT_EQ(files.Close(h), DosOk);
  EXPECT_EQ(ReadFile(dir.File("file")), "aX23");
  ASSERT_EQ(files.OpenForRewrite(in.Get(), "new", h, created), DosOk);
  EXPECT_TRUE(created);
  EXPECT_EQ(files.Close(h), DosOk);
  EXPECT_TRUE(fs::exists(dir.Path() / "new"));
  fs::create_directory(dir.Path() / "sub");
  EXPECT_EQ(files.OpenForRewrite(in.Get(), "sub", h, created), DosAccessDenied);
  EXPECT_EQ(files.Seek(h, 0), DosInvalidHandle);
}

// What a killed save left (an unlocked file of this user, with one name and the
// marker) goes; a live save's file, one with a second name, and every name a person
// might give a copy stay.
TEST_F(HostFilesTest, StaleTemporariesAreRemovedAndEverythingElseKept) {
  WriteFile(dir.File("TELIX.FON"), "file");
  WriteFile(dir.File(".TELIX.FON.dialshift-aB3dE9"), "left by a killed save");
  WriteFile(dir.File(".TELIX.FON.dialshift-zzzzzz"), "left, and linked elsewhere");
  fs::create_hard_link(dir.File(".TELIX.FON.dialshift-zzzzzz"), dir.File("elsewhere"));
  const std::vector<std::string> lookAlikes{".TELIX.FON.backup", ".TELIX.FON.200101", ".TELIX.BAK.mycopy",
                                            ".TELIX.FON.aB3dE9", ".TELIX.FON.dialshift-toolong7"};
  for (const std::string& name : lookAlikes) WriteFile(dir.File(name), "the user's");
  const std::string otherName = ".TELIX.BAK.dialshift-aB3dE9";  // left for another name
  WriteFile(dir.File(otherName), "left by a killed save of the backup");
  HostFiles live(HostFiles::TemporaryNames::AlwaysNamed);
  const InDirectory liveIn(live, dir.Path());
  Files::Handle h = Files::NoHandle;
  std::string temporary;
  bool named = false;
  ASSERT_EQ(live.CreateTemporaryBeside(liveIn.Get(), "TELIX.FON", h, temporary, named), DosOk);
  const InDirectory in(files, dir.Path());
  EXPECT_EQ(files.RemoveStaleTemporaries(in.Get(), "TELIX.FON"), DosOk);
  const std::vector<std::string> left = Names(dir.Path());
  EXPECT_EQ(std::count(left.begin(), left.end(), ".TELIX.FON.dialshift-aB3dE9"), 0);
  for (const std::string& name : lookAlikes) EXPECT_TRUE(fs::exists(dir.File(name))) << name;
  EXPECT_TRUE(fs::exists(dir.File(otherName)));
  EXPECT_TRUE(fs::exists(dir.File(".TELIX.FON.dialshift-zzzzzz"))) << "a file with another name";
  EXPECT_TRUE(fs::exists(dir.File(temporary))) << "a live save's file";
  EXPECT_EQ(live.Close(h), DosOk);
  EXPECT_EQ(files.RemoveStaleTemporaries(in.Get(), "TELIX.FON"), DosOk);
  EXPECT_FALSE(fs::exists(dir.File(temporary))) << "once closed and never renamed, it is stale";
  // For every name at once: the backup's left file too, and still none of the others.
  EXPECT_EQ(files.RemoveStaleTemporaries(in.Get(), ""), DosOk);
  EXPECT_FALSE(fs::exists(dir.File(otherName)));
  for (const std::string& name : lookAlikes) EXPECT_TRUE(fs::exists(dir.File(name))) << name;
}

// Root may give any owner, and the mode comes whole with it; another user gets
// "access denied" for an owner not his, the permission bits all the same, and no
// set-user-ID, set-group-ID or sticky bit on a file of his.
TEST_F(HostFilesTest, KeepOwnerGivesTheOwnerOrSaysAccessDeniedAndNeverGivesAwaySetIdBits) {
  if (geteuid() != 0) GTEST_SKIP() << "giving a file to another user needs root";
  WriteFile(dir.File("TELIX.FON"), "file");
  ASSERT_EQ(chown(dir.File("TELIX.FON").c_str(), 4321, 4322), 0);
  ASSERT_EQ(chmod(dir.File("TELIX.FON").c_str(), 07604), 0);
  chmod(dir.Path().c_str(), 0777);
  const auto newFile = [this](Files& host, Files::Handle& in, Files::Handle& h, FileStatus& of) {
    std::string temporary;
    bool named = false;
    return host.OpenDirectory(dir.Path().string(), in) == DosOk && host.StatusIn(in, "TELIX.FON", of) == DosOk &&
           host.CreateTemporaryBeside(in, "TELIX.FON", h, temporary, named) == DosOk;
  };
  Files::Handle in = Files::NoHandle, h = Files::NoHandle;
  FileStatus of;
  ASSERT_TRUE(newFile(files, in, h, of));
  EXPECT_EQ(files.KeepOwner(h, of), DosOk);
  struct stat st{};
  ASSERT_EQ(fstat(h, &st), 0);
  EXPECT_EQ(st.st_uid, 4321u);
  EXPECT_EQ(st.st_gid, 4322u);
  EXPECT_EQ(st.st_mode & 07777, 07604u);
  EXPECT_EQ(files.Close(h), DosOk);

  const int code = testing_support::RunAs(1234, 1234, [&] {
    HostFiles other;
    Files::Handle otherIn = Files::NoHandle, mine = Files::NoHandle;
    FileStatus otherOf;
    if (!newFile(other, otherIn, mine, otherOf)) return 10;
    if (other.KeepOwner(mine, otherOf) != DosAccessDenied) return 11;
    struct stat given{};
    if (fstat(mine, &given) != 0 || given.st_uid != 1234) return 12;
    return (given.st_mode & 07777) == 0604 ? 0 : 13;
  });
  EXPECT_EQ(code, 0);
}

// The stretches of data of a sparse file, and one that keeps none.
TEST_F(HostFilesTest, NextDataFindsTheStretchesOfDataBetweenHoles) {
  const std::string path = dir.File("sparse");
  {
    const int fd = open(path.c_str(), O_RDWR | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(pwrite(fd, "data", 4, 0), 4);
    ASSERT_EQ(pwrite(fd, "more", 4, 1 << 22), 4);
    ASSERT_EQ(ftruncate(fd, 1 << 23), 0);
    close(fd);
  }
  const InDirectory in(files, dir.Path());
  Files::Handle h = Files::NoHandle;
  FileStatus status;
  ASSERT_EQ(files.OpenIn(in.Get(), "sparse", Access::ReadOnly, h, status), DosOk);
  std::uint64_t start = 0, end = 0;
  ASSERT_EQ(files.NextData(h, 0, start, end), DosOk);
  EXPECT_EQ(start, 0u);
  EXPECT_LT(end, 1u << 22);
  ASSERT_EQ(files.NextData(h, end, start, end), DosOk);
  EXPECT_LE(start, 1u << 22);
  EXPECT_GT(start, 4u) << "the hole is skipped";
  EXPECT_GE(end, (1u << 22) + 4);
  ASSERT_EQ(files.NextData(h, end, start, end), DosOk);
  EXPECT_GE(start, 1u << 23) << "only a hole follows";
  EXPECT_EQ(end, start);
  EXPECT_EQ(files.Close(h), DosOk);
}

// A path longer than the host takes at once is walked one directory at a time: its
// directory opens, its file is found and opened, and a short path reaches it too.
TEST_F(HostFilesTest, PathsLongerThanTheHostTakesAreWalked) {
  std::string deep = dir.Path().string();
  while (deep.size() < 5000) deep += "/" + std::string(200, static_cast<char>('a' + deep.size() % 26));
  {
    Descriptor at(open(dir.Path().c_str(), O_RDONLY | O_DIRECTORY));
    for (std::size_t start = dir.Path().string().size() + 1; start < deep.size();) {
      const std::size_t end = std::min(deep.find('/', start), deep.size());
      const std::string name = deep.substr(start, end - start);
      ASSERT_EQ(mkdirat(at.Get(), name.c_str(), 0755), 0);
      at = Descriptor(openat(at.Get(), name.c_str(), O_RDONLY | O_DIRECTORY));
      start = end + 1;
    }
    const int fd = openat(at.Get(), "Telix.Fon", O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, "deep", 4), 4);
    close(fd);
  }
  Files::Handle in = Files::NoHandle;
  ASSERT_EQ(files.OpenDirectory(deep, in), DosOk);
  EXPECT_EQ(files.NameIn(in, "TELIX.FON"), "Telix.Fon");
  DirEntry e;
  ASSERT_EQ(files.FindFirstEntry(deep + "/TELIX.FON", 0, e), DosOk);
  EXPECT_EQ(e.Name, "Telix.Fon");
  Files::Handle h = Files::NoHandle;
  ASSERT_EQ(files.Open(deep + "/TELIX.FON", h), DosOk);
  char buf[8];
  std::size_t moved = 0;
  EXPECT_EQ(files.Read(h, buf, sizeof buf, moved), DosOk);
  EXPECT_EQ(std::string(buf, moved), "deep");
  EXPECT_EQ(files.Close(h), DosOk);
  EXPECT_EQ(files.Close(in), DosOk);
}

// A file opened while a standard stream is closed never takes its descriptor.
TEST_F(HostFilesTest, NoFileIsGivenAStandardStreamsDescriptor) {
  WriteFile(dir.File("TELIX.FON"), "file");
  const std::string path = dir.File("TELIX.FON");
  const int code = testing_support::RunUnderFileSizeLimit(RLIM_INFINITY, [&path, this] {
    close(STDIN_FILENO);
    close(STDOUT_FILENO);
    HostFiles childFiles;
    Files::Handle h = Files::NoHandle, in = Files::NoHandle;
    if (childFiles.Open(path, h) != DosOk || h <= STDERR_FILENO) return 10;
    if (childFiles.OpenDirectory(dir.Path().string(), in) != DosOk || in <= STDERR_FILENO) return 11;
    // The low places hold /dev/null again, not a file of the program.
    struct stat st{};
    return fstat(STDIN_FILENO, &st) == 0 && S_ISCHR(st.st_mode) ? 0 : 12;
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
