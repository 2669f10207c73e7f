// The real program at the edges of the file system: a directory file whose path is
// longer than the host takes at once, one with a 4 GB hole after its entries, a disk
// of 128 KB with room for the backup but not for a second copy (or for neither), and
// a read-only mount.
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <string>
#include <vector>

#include "end_to_end/program_run.h"
#include "support/detached_run.h"
#include "tui/platform/files/host_paths.h"

namespace {

namespace fs = std::filesystem;
using namespace program_run;
using testing_support::DetachedResult;
using testing_support::RunDetached;
using tui::platform::Descriptor;

PtyOptions NoSound() {
  PtyOptions options;
  options.Args = {"/NS"};
  return options;
}

std::size_t LineCount(const std::string& text) { return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')); }

// The test's own current directory, moved to a directory opened by descriptor for the
// object's life (a path too long for chdir).
class InDirectory {
 public:
  explicit InDirectory(int dir) : before_(open(".", O_RDONLY | O_DIRECTORY)) { EXPECT_EQ(fchdir(dir), 0); }
  ~InDirectory() { EXPECT_EQ(fchdir(before_.Get()), 0); }
  InDirectory(const InDirectory&) = delete;
  InDirectory& operator=(const InDirectory&) = delete;

 private:
  Descriptor before_;
};

// A file whose absolute path is longer than PATH_MAX is opened from its own directory,
// through a short relative path and by its whole path, and saved; the path line
// shows the path cut at the screen's edge.
TEST(LongPaths, AFileBeyondThePathLimitIsOpenedAndSavedEveryWay) {
  testing_support::TempDir base;
  std::string deep = base.Path().string();
  Descriptor at(open(deep.c_str(), O_RDONLY | O_DIRECTORY));
  Descriptor parent;
  for (int i = 0; deep.size() < 4400; ++i) {
    const std::string name = "level" + std::to_string(i) + "-" + std::string(180, static_cast<char>('a' + i % 26));
    ASSERT_EQ(mkdirat(at.Get(), name.c_str(), 0755), 0);
    parent = std::move(at);
    at = Descriptor(openat(parent.Get(), name.c_str(), O_RDONLY | O_DIRECTORY));
    ASSERT_TRUE(at);
    deep += "/" + name;
  }
  ASSERT_GT(deep.size(), static_cast<std::size_t>(PATH_MAX));
  const std::string last = deep.substr(deep.rfind('/') + 1);
  const std::string old = MakeDirectory(30, true);
  {
    const InDirectory inside(at.Get());
    WriteFile("TELIX.FON", old);
  }

  const DetachedResult whole = RunDetached(Program, {"--list", deep});
  EXPECT_EQ(whole.ExitCode, 0) << whole.Err;
  EXPECT_EQ(LineCount(whole.Out), 30u);
  {
    const InDirectory above(parent.Get());
    const DetachedResult relative = RunDetached(Program, {"--sort", "name", last});
    EXPECT_EQ(relative.ExitCode, 0) << relative.Err;
  }
  const InDirectory inside(at.Get());
  EXPECT_TRUE(ReadFile("TELIX.BAK") == old);
  const std::string sorted = ReadFile("TELIX.FON");
  EXPECT_EQ(sorted.size(), old.size());
  EXPECT_NE(sorted, old);

  auto s = StartProgram("", NoSound());
  ASSERT_TRUE(s);
  EXPECT_EQ(s->Screen().RowText(2), deep.substr(0, 80));
  CarryFirstToTheEnd(*s, 30);
  ChooseSaveChanges(*s);
  EXPECT_EQ(s->WaitForExit(Patience), 0);
  EXPECT_TRUE(ReadFile("TELIX.FON") == FirstMovedToTheEnd(sorted, 30));
  EXPECT_TRUE(ReadFile("TELIX.BAK") == sorted);
}

// 999 entries and then a hole of 4 GB: the listing never reads it, and the save
// copies only the data after the entries, so the new file and the backup have the
// hole too.
TEST(SparseTail, AFourGigabyteHoleAfterTheEntriesIsNeitherReadNorFilled) {
  testing_support::TempDir dir;
  const std::string file = dir.File("TELIX.FON");
  const std::string counted = MakeDirectory(999, false);
  WriteFile(file, counted + "tail");
  ASSERT_EQ(truncate(file.c_str(), static_cast<off_t>(counted.size() + 4) + (off_t{4} << 30)), 0);
  const off_t size = static_cast<off_t>(counted.size() + 4) + (off_t{4} << 30);

  const DetachedResult list = RunDetached(Program, {"--list", dir.Path().string()});
  EXPECT_EQ(list.ExitCode, 0) << list.Err;
  EXPECT_EQ(LineCount(list.Out), 999u);

  const DetachedResult sort = RunDetached(Program, {"--sort", "name", dir.Path().string()});
  EXPECT_EQ(sort.ExitCode, 0) << sort.Err;
  for (const std::string& path : {file, dir.File("TELIX.BAK")}) {
    SCOPED_TRACE(path);
    struct stat st{};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_size, size);
    EXPECT_LT(st.st_blocks * 512, 4 << 20) << "the hole was filled";
    Descriptor fd(open(path.c_str(), O_RDONLY));
    char after[5] = {};
    ASSERT_EQ(pread(fd.Get(), after, 4, static_cast<off_t>(counted.size())), 4);
    EXPECT_STREQ(after, "tail");
  }
}

// A tmpfs of a given size mounted on Dir while it lives (root only).
class SmallDisk {
 public:
  SmallDisk(const std::string& dir, const char* size) : dir_(dir) {
    mounted_ = mount("tmpfs", dir.c_str(), "tmpfs", 0, (std::string("size=") + size).c_str()) == 0;
  }
  ~SmallDisk() {
    if (mounted_) umount2(dir_.c_str(), MNT_DETACH);
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;
  bool Mounted() const { return mounted_; }
  // Fills the disk up to Left blocks of its own size.
  void LeaveFree(unsigned long left) const {
    struct statvfs fs{};
    ASSERT_EQ(statvfs(dir_.c_str(), &fs), 0);
    ASSERT_GT(fs.f_bavail, left);
    WriteFile(dir_ + "/filler", std::string((fs.f_bavail - left) * fs.f_bsize, 'f'));
  }

 private:
  std::string dir_;
  bool mounted_ = false;
};

// A 300-entry file on a disk of 128 KB: with room for the backup but not for a new
// file, or for neither (the backup then refused and the save asked for anyway), the
// file is rewritten in its own space and holds the new order.
TEST(SmallDiskTest, ASaveFitsWhereTheFileFits) {
  if (geteuid() != 0) GTEST_SKIP() << "mounting a small disk needs root";
  const int count = 300;
  const std::string old = MakeDirectory(count, true);
  const unsigned long pages = (old.size() + 4095) / 4096;
  testing_support::TempDir elsewhere;
  WriteFile(elsewhere.File("TELIX.FON"), old);
  ASSERT_EQ(RunDetached(Program, {"--sort", "name", elsewhere.Path().string()}).ExitCode, 0);
  const std::string byName = ReadFile(elsewhere.File("TELIX.FON"));

  {
    SCOPED_TRACE("room for the backup only, without a screen");
    testing_support::TempDir dir;
    const SmallDisk disk(dir.Path().string(), "128k");
    ASSERT_TRUE(disk.Mounted());
    WriteFile(dir.File("TELIX.FON"), old);
    disk.LeaveFree(pages + pages / 2);
    const DetachedResult sort = RunDetached(Program, {"--sort", "name", dir.Path().string()});
    EXPECT_EQ(sort.ExitCode, 0) << sort.Err;
    EXPECT_TRUE(ReadFile(dir.File("TELIX.FON")) == byName);
    EXPECT_TRUE(ReadFile(dir.File("TELIX.BAK")) == old);
    EXPECT_EQ(DirectoryNames(dir.Path().string()), (std::set<std::string>{"TELIX.BAK", "TELIX.FON", "filler"}));
  }
  {
    SCOPED_TRACE("room for neither, saved anyway on the screen");
    testing_support::TempDir dir;
    const SmallDisk disk(dir.Path().string(), "128k");
    ASSERT_TRUE(disk.Mounted());
    WriteFile(dir.File("TELIX.FON"), old);
    disk.LeaveFree(pages / 2);
    auto s = StartProgram(dir.Path().string(), NoSound());
    ASSERT_TRUE(s);
    CarryFirstToTheEnd(*s, count);
    ChooseSaveChanges(*s);
    ASSERT_TRUE(s->WaitForText("Could not create backup file of TELIX.FON", Patience));
    s->Send("s");
    EXPECT_EQ(s->WaitForExit(Patience), 0);
    EXPECT_TRUE(ReadFile(dir.File("TELIX.FON")) == FirstMovedToTheEnd(old, count));
    EXPECT_EQ(DirectoryNames(dir.Path().string()), (std::set<std::string>{"TELIX.FON", "filler"}));
  }
}

// On a read-only mount the listing reads the file; the sort opens it for writing, as
// the editor does, and says it cannot.
TEST(ReadOnlyMount, IsListedButNotSorted) {
  if (geteuid() != 0) GTEST_SKIP() << "mounting needs root";
  testing_support::TempDir dir, view;
  const std::string old = MakeDirectory(30, true);
  WriteFile(dir.File("TELIX.FON"), old);
  ASSERT_EQ(mount(dir.Path().c_str(), view.Path().c_str(), nullptr, MS_BIND, nullptr), 0);
  const bool readOnly = mount(nullptr, view.Path().c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
  const DetachedResult list = RunDetached(Program, {"--list", view.Path().string()});
  const DetachedResult sort = RunDetached(Program, {"--sort", "name", view.Path().string()});
  umount2(view.Path().c_str(), MNT_DETACH);
  ASSERT_TRUE(readOnly);
  EXPECT_EQ(list.ExitCode, 0) << list.Err;
  EXPECT_EQ(LineCount(list.Out), 30u);
  EXPECT_EQ(sort.ExitCode, 1);
  EXPECT_EQ(sort.Err, "dialshift: " + view.File("TELIX.FON") + ": Error reading TELIX.FON file.\n");
  EXPECT_TRUE(ReadFile(dir.File("TELIX.FON")) == old);
}

}  // namespace
