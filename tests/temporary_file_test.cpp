#include "tui/temporary_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "support/file_bytes.h"
#include "support/kit_fixture.h"
#include "support/temp_dir.h"
#include "tui/platform/files/host_files.h"

namespace {

namespace fs = std::filesystem;
using tui::platform::HostFiles;

class TemporaryFileTest : public testing_support::KitTest {
 protected:
  void SetUp() override {
    testing_support::KitTest::SetUp();
    host.SetFileServices(std::make_unique<HostFiles>(HostFiles::TemporaryNames::AlwaysNamed));
    ASSERT_EQ(tui::FileServices().OpenDirectory(dir.Path().string(), folder.Handle()), tui::DosOk);
  }
  std::size_t Entries() const { return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir.Path()), {})); }

  testing_support::TempDir dir;
  tui::OpenFile folder;
};

// What a stop signal's clean-up removes: a new file with a name, from its creation to
// its rename or removal, and nothing else.
TEST_F(TemporaryFileTest, ANamedNewFileIsRemovedByTheStopCleanupUntilItIsRenamed) {
  testing_support::WriteFile(dir.File("TELIX.FON"), "old");
  {
    tui::TemporaryFile file(folder.Handle(), "TELIX.FON");
    ASSERT_EQ(file.CreateBeside(), tui::DosOk);
    EXPECT_EQ(Entries(), 2u);
    tui::RemoveLiveTemporaries();
    EXPECT_EQ(Entries(), 1u) << "the live temporary file is gone";
  }
  tui::TemporaryFile file(folder.Handle(), "TELIX.FON");
  ASSERT_EQ(file.CreateBeside(), tui::DosOk);
  std::size_t moved = 0;
  ASSERT_EQ(file.Write("new", 3, moved), tui::DosOk);
  ASSERT_EQ(file.Complete(3), tui::DosOk);
  ASSERT_EQ(file.Commit(), tui::DosOk);
  tui::RemoveLiveTemporaries();
  EXPECT_EQ(Entries(), 1u);
  EXPECT_EQ(testing_support::ReadFile(dir.File("TELIX.FON")), "new") << "a renamed file is no temporary";
}

}  // namespace
