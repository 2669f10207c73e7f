/*
 * Checks the generated sample directory from three sides: the committed copy equals the
 * generator's output byte for byte, the editor's own loader accepts that copy, and the generated
 * entries include the edge cases an editor has to preserve. The last test decodes the generated
 * bytes itself, without the loader, so it needs neither a host nor the file on disk.
 */
#include "tools/demo_directory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "editor/directory_file.h"
#include "tui/platform/testing/headless.h"
#include "tui/screen.h"

namespace {

std::string CommittedDemoPath() {
  // Going up twice from this source file, first to tests and then to its parent, makes the path
  // independent of the working directory when __FILE__ is absolute.
  return (std::filesystem::path(__FILE__).parent_path().parent_path() / "examples" / "TELIX.FON").string();
}

std::string CommittedDemo() {
  std::ifstream in(CommittedDemoPath(), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST(DemoDirectory, TheCommittedFileIsWhatTheGeneratorMakes) {
  const std::string made = demo::MakeDemoDirectory();
  // Regenerate with: make_demo_directory examples/TELIX.FON
  EXPECT_TRUE(CommittedDemo() == made) << "examples/TELIX.FON differs from the generator's output";
}

TEST(DemoDirectory, TheCommittedFileLoads) {
  tui::platform::Headless host;
  tui::platform::UseHost(host);
  tui::DetectVideo();
  tui::StartKit();
  editor::DirectoryPath = CommittedDemoPath();
  editor::LoadDirectory();
  EXPECT_EQ(editor::Directory.Count, demo::EntryCount);
  editor::FreeEntries();
}

TEST(DemoDirectory, CoversTheContentTheEditorMustCarry) {
  const std::string file = demo::MakeDemoDirectory();
  editor::DialHeader header;
  std::copy_n(file.begin(), editor::HeaderSize, header.Bytes.begin());
  const int count = header.EntryCount();
  ASSERT_GE(count, 60);
  ASSERT_LE(count, 120);
  // The exact size rules out trailing bytes and keeps every copy in the loop below inside the
  // string.
  ASSERT_EQ(file.size(), editor::HeaderSize + editor::EntrySize * static_cast<std::size_t>(count));

  // Each flag is raised by any one entry and stays up, so the cases may be spread over different
  // entries.
  bool fullName = false, lower = false, upper = false, nulPad = false, blankPad = false;
  bool neverCalled = false, maxTimes = false, zeroTimes = false, carried = false;
  std::set<std::string> decades;
  for (int k = 0; k < count; ++k) {
    editor::DialEntry e;
    std::copy_n(file.begin() + static_cast<long>(editor::HeaderSize + editor::EntrySize * k), editor::EntrySize,
                e.Bytes.begin());
    const std::string name(e.Name());
    fullName |= name.back() != '\0' && name.back() != ' ';  // all 25 bytes, no terminator
    lower |= name.find_first_of("abcdefghijklmnopqrstuvwxyz") != std::string::npos;
    upper |= name.find_first_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ") != std::string::npos;
    nulPad |= name.back() == '\0';
    blankPad |= name.back() == ' ';
    const std::string lastOn(e.LastOn());
    // Six NULs or six blanks both mean no last call, and must not reach the set as a decade.
    if (lastOn == std::string(6, '\0') || lastOn == std::string(6, ' ')) {
      neverCalled = true;
    } else {
      decades.insert(lastOn.substr(4, 1));
    }
    maxTimes |= e.TimesCalled() == 65535;
    zeroTimes |= e.TimesCalled() == 0;
    // One nonzero byte at any of these offsets in any entry is enough.
    for (std::size_t i : {42u, 50u, 66u, 70u, 85u}) carried |= e.Bytes[i] != 0;
  }
  EXPECT_TRUE(fullName && lower && upper && nulPad && blankPad);
  EXPECT_TRUE(neverCalled && maxTimes && zeroTimes && carried);
  // Equality demands both decades and forbids a third.
  EXPECT_EQ(decades, (std::set<std::string>{"8", "9"}));
}

}  // namespace
