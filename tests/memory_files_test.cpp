#include "tui/platform/testing/memory_files.h"

#include <gtest/gtest.h>

#include <utility>

#include "editor/directory_file.h"
#include "editor/directory_save.h"
#include "support/kit_fixture.h"

namespace {

using namespace tui::platform;

// The editor's load and save run on files in memory as on disk: the backup of the
// old file, the new order, and nothing else left.
TEST(MemoryFilesTest, ALoadAndSaveLeaveTheNewFileAndItsBackup) {
  Headless host;
  testing_support::StartKitOn(host);
  MemoryFiles& files = host.UseMemoryFiles();
  files.AddDirectory("/telix");
  std::string old(editor::HeaderSize, 'H');
  old[6] = 2;
  old[7] = 0;
  old += std::string(editor::EntrySize, 'a') + std::string(editor::EntrySize, 'b') + "tail";
  files.Put("/telix/telix.fon", old);
  editor::DirectoryPath = "/telix/TELIX.FON";
  editor::LoadDirectory();
  std::swap(editor::Directory.Entries[1], editor::Directory.Entries[2]);
  editor::SaveDirectory();
  editor::FreeEntries();
  EXPECT_EQ(files.Get("/telix/TELIX.FON"),
            old.substr(0, editor::HeaderSize) + std::string(editor::EntrySize, 'b') +
                std::string(editor::EntrySize, 'a') + "tail");
  EXPECT_EQ(files.Get("/telix/TELIX.BAK"), old);
  EXPECT_EQ(files.Names("/telix/"), (std::vector<std::string>{"TELIX.BAK", "telix.fon"}));
}

// A temporary file has no name until linked; once closed unrenamed, it is stale.
TEST(MemoryFilesTest, TemporaryFilesAreNamelessUntilLinked) {
  MemoryFiles files;
  Files::Handle dir = Files::NoHandle, h = Files::NoHandle;
  ASSERT_EQ(files.OpenDirectory("/", dir), DosOk);
  std::string temporary;
  bool named = true;
  ASSERT_EQ(files.CreateTemporaryBeside(dir, "TELIX.FON", h, temporary, named), DosOk);
  EXPECT_FALSE(named);
  EXPECT_TRUE(files.Names("/").empty());
  std::size_t moved = 0;
  EXPECT_EQ(files.Write(h, "new", 3, moved), DosOk);
  EXPECT_EQ(files.Link(h, dir, temporary), DosOk);
  EXPECT_EQ(files.RemoveStaleTemporaries(dir, "TELIX.FON"), DosOk);
  EXPECT_EQ(files.Get("/" + temporary), "new") << "held open, it is live";
  EXPECT_EQ(files.Close(h), DosOk);
  EXPECT_EQ(files.RemoveStaleTemporaries(dir, "TELIX.FON"), DosOk);
  EXPECT_TRUE(files.Names("/").empty());
  EXPECT_EQ(files.OpenDirectory("/nodir", h), DosPathNotFound);
}

// The shared object of a file is its identity: a rename keeps it, a new file under
// the old name has another, and every change moves the status-change time.
TEST(MemoryFilesTest, AFileKeepsItsIdentityUnderANewName) {
  MemoryFiles files;
  files.Put("/a", "bytes");
  Files::Handle dir = Files::NoHandle;
  ASSERT_EQ(files.OpenDirectory("/", dir), DosOk);
  FileStatus before, after, other;
  ASSERT_EQ(files.StatusIn(dir, "a", before), DosOk);
  ASSERT_EQ(files.Rename(dir, "a", "b"), DosOk);
  ASSERT_EQ(files.StatusIn(dir, "b", after), DosOk);
  EXPECT_TRUE(SameFile(before, after));
  EXPECT_GT(after.ChangedNs, before.ChangedNs);
  files.Put("/a", "bytes");
  ASSERT_EQ(files.StatusIn(dir, "a", other), DosOk);
  EXPECT_FALSE(SameFile(other, after));
  EXPECT_EQ(after.Links, 1u);
}

}  // namespace
