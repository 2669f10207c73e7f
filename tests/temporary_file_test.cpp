/*
 * Checks what a stop leaves on disk, using real files in a temporary directory. One test calls the
 * stop clean-up directly, before and after a new file takes its final name; the other raises
 * SIGTERM during a rewrite in place and counts when the handler runs. Both reach the target
 * through the folder handle that the fixture opens.
 */
#include "tui/temporary_file.h"

#include <gtest/gtest.h>
#include <signal.h>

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
    // The host services go in before the folder is opened, since its handle must come from them.
    // Named temporaries are asked for so that Entries can see the new file in the directory.
    host.SetFileServices(std::make_unique<HostFiles>(HostFiles::TemporaryNames::AlwaysNamed));
    ASSERT_EQ(tui::FileServices().OpenDirectory(dir.Path().string(), folder.Handle()), tui::DosOk);
  }
  std::size_t Entries() const { return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir.Path()), {})); }

  // Declared before folder, so it is destroyed after it: the handle goes first, then the directory
  // is removed.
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
    // The block ends with file still alive but its entry already removed, so its destructor also
    // runs on that state before the second attempt starts.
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

// A stop signal that comes while a file is rewritten in place waits for the rewrite
// to end, written or undone: the program never ends with the file half rewritten.
TEST_F(TemporaryFileTest, AStopSignalWaitsUntilARewriteInPlaceHasEnded) {
  // The handler has no captures, so the counter must be static, and volatile sig_atomic_t is the
  // type a handler may write.
  static volatile sig_atomic_t stops = 0;
  struct sigaction counting{}, before{};
  counting.sa_handler = [](int) { stops = stops + 1; };
  sigemptyset(&counting.sa_mask);
  ASSERT_EQ(sigaction(SIGTERM, &counting, &before), 0);
  for (const bool undone : {false, true}) {
    SCOPED_TRACE(undone ? "undone" : "written");
    stops = 0;
    testing_support::WriteFile(dir.File("TELIX.FON"), "old bytes");
    {
      tui::TemporaryFile file(folder.Handle(), "TELIX.FON");
      ASSERT_EQ(file.CreateInPlace(), tui::DosOk);
      std::size_t moved = 0;
      ASSERT_EQ(file.Write("new", 3, moved), tui::DosOk);
      // An unblocked signal would run the handler before raise returns, so a count of 0 shows that
      // it is being held back.
      raise(SIGTERM);
      EXPECT_EQ(stops, 0) << "the signal came in the middle of the rewrite";
      if (undone) {
        ASSERT_EQ(file.Discard(), tui::DosOk);
      } else {
        ASSERT_EQ(file.Complete(3), tui::DosOk);
        ASSERT_EQ(file.Commit(), tui::DosOk);
      }
      // Checked while file is still in scope, so it is Discard or Commit that must let the signal
      // through, not the destructor.
      EXPECT_EQ(stops, 1) << "the signal did not come once the rewrite had ended";
    }
    EXPECT_EQ(testing_support::ReadFile(dir.File("TELIX.FON")), undone ? "old bytes" : "new");
  }
  // Puts back the earlier SIGTERM action, as the handler is shared by the whole process and would
  // otherwise stay for later tests.
  sigaction(SIGTERM, &before, nullptr);
}

}  // namespace
