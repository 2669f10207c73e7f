// The command line through the program's start: switches and paths mixed, absolute
// and relative paths, a word that begins with "/" and names an existing directory,
// two paths, options right and wrong; for each, the file the program opens, what it
// says, and its exit code.
#include "editor/command_line.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "editor/directory_file.h"
#include "editor/main_screen.h"
#include "editor/program.h"
#include "support/cell_text.h"
#include "support/directory_fixture.h"
#include "support/file_bytes.h"
#include "support/kit_fixture.h"
#include "support/temp_dir.h"
#include "support/watching_host.h"
#include "tools/demo_directory.h"
#include "tui/globals.h"
#include "tui/platform/files/forwarding_files.h"

namespace {

namespace fs = std::filesystem;
using tui::platform::DirEntry;
using tui::platform::DosError;
using tui::platform::ForwardingFiles;

// The host's files, with the paths that begin with Prefix kept under Root instead:
// a test cannot make /NS-something at the top of the file system.
class RootedFiles final : public ForwardingFiles {
 public:
  // The host's own file services go to the base class, which still does the work. The overrides
  // below only change the path they are given, and a handle needs no mapping once it has been
  // opened.
  RootedFiles(std::string prefix, std::string root)
      : ForwardingFiles(tui::platform::MakeHostFiles()), prefix_(std::move(prefix)), root_(std::move(root)) {}

  // Each override names the base class in its call. An unqualified call would come back to the
  // override itself and recurse.
  DosError Open(const std::string& path, Handle& handle) override { return ForwardingFiles::Open(Map(path), handle); }
  DosError Create(const std::string& path, Handle& handle) override {
    return ForwardingFiles::Create(Map(path), handle);
  }
  DosError Delete(const std::string& path) override { return ForwardingFiles::Delete(Map(path)); }
  // The search pattern starts with its directory just as a plain path does, so the same prefix
  // test works on it.
  DosError FindFirstEntry(const std::string& pattern, std::uint8_t mask, DirEntry& found) override {
    return ForwardingFiles::FindFirstEntry(Map(pattern), mask, found);
  }
  bool ExistsAsTyped(const std::string& path) override { return ForwardingFiles::ExistsAsTyped(Map(path)); }
  DosError Status(const std::string& path, tui::platform::FileStatus& status) override {
    return ForwardingFiles::Status(Map(path), status);
  }
  DosError OpenDirectory(const std::string& path, Handle& dir) override {
    return ForwardingFiles::OpenDirectory(Map(path), dir);
  }

 private:
  // Puts root_ in front and keeps the whole path, prefix included: with root_ "/tmp/t/root",
  // "/NS-something/TELIX.FON" becomes "/tmp/t/root/NS-something/TELIX.FON". The prefix set in
  // SetUp ends in a dash, so the plain word "/NS" is not redirected.
  std::string Map(const std::string& path) const { return path.starts_with(prefix_) ? root_ + path : path; }
  std::string prefix_, root_;
};

struct CommandCase {
  const char* name;
  const char* tail;    // "@" stands for the test's directory, the current one
  int code;
  // A path here means that the screen must come up, even when the load then fails. Without one,
  // the test demands that the program ends before it reads a key.
  const char* opened;  // the directory file's path ("@" as above), empty when none is
  const char* said;    // found on the first screen, standard output or standard error
  // The rows that open a file and end with code 0 set this. The rows whose load fails leave it at
  // -1.
  int sound = -1;      // SoundOn at the first wait: 1, 0, or -1 when not looked at
};

// GoogleTest finds this by the argument's type, so it has to stay in the same namespace as
// CommandCase. The suite below has no name generator, so this text is what tells a failing row
// from the others.
void PrintTo(const CommandCase& c, std::ostream* os) { *os << c.name << ": \"" << c.tail << "\""; }

// Replaces each "@" in turn: " /nm @/sub" with dir "/tmp/t" gives " /nm /tmp/t/sub". The search
// starts again from the front after each replacement, so dir itself must hold no "@".
std::string Substituted(std::string text, const std::string& dir) {
  for (std::size_t at; (at = text.find('@')) != std::string::npos;) text.replace(at, 1, dir);
  return text;
}

class CommandLineTest : public testing_support::KitFixture<testing_support::WatchingHost>,
                        public ::testing::WithParamInterface<CommandCase> {
 protected:
  // cd_ is built from dir_, so dir_ has to be declared first. Destruction runs the other way
  // round, and cd_ ends while dir_ is still there.
  CommandLineTest() : cd_(dir_.Path()) {}

  // Every directory file gets a different number of entries (5, 7, 9, 4, 3 and 6), so the contents
  // tell which file was read. The base SetUp comes first, before the host is given its files and
  // its hook.
  void SetUp() override {
    KitFixture::SetUp();
    testing_support::ClearDirectory();
    const fs::path dir = dir_.Path();
    testing_support::WriteFile(dir / "TELIX.FON", demo::MakeDirectoryOf(5));
    fs::create_directory(dir / "sub");
    // The name is in lower case on disk, while the rows that open "sub" expect the path to end in
    // "TELIX.FON".
    testing_support::WriteFile(dir / "sub" / "telix.fon", demo::MakeDirectoryOf(7));
    testing_support::WriteFile(dir / "OTHER.FON", demo::MakeDirectoryOf(9));
    // Two levels are missing here, which create_directory could not make in one call.
    fs::create_directories(dir / "root" / "NS-something");
    testing_support::WriteFile(dir / "root" / "NS-something" / "TELIX.FON", demo::MakeDirectoryOf(4));
    // Read as a wildcard, "what?" would also match the plain file "whatX" made below. The row for
    // this directory therefore shows that the word is taken literally.
    fs::create_directory(dir / "what?");
    testing_support::WriteFile(dir / "what?" / "TELIX.FON", demo::MakeDirectoryOf(3));
    testing_support::WriteFile(dir / "whatX", demo::MakeDirectoryOf(6));
    // The files above were written through std::filesystem with their real paths. Only the
    // program's own accesses go through the mapping.
    host.SetFileServices(std::make_unique<RootedFiles>("/NS-", (dir / "root").string()));
    // Keeps the screen and the sound setting as they stand at the first key read, and returns at
    // once on later ones. The Esc and Q that follow change the screen, so a copy taken at the end
    // would not show what the user saw first.
    host.OnKeyRead = [this] {
      if (first) return;
      first = host.ScreenText();
      firstSoundOn = tui::SoundOn;
    };
  }
  // The main bar and the directory are globals and outlive the fixture object. They are emptied
  // here so that the next row does not start with this row's state.
  void TearDown() override {
    editor::MainBar.reset();
    testing_support::ClearDirectory();
  }

  // A normal end of the program arrives as a ProgramExit exception, whose code is returned. The
  // result is -1 when RunProgram returns without throwing or runs out of keys, and no row expects
  // that code.
  int Run() {
    try {
      editor::RunProgram();
    } catch (const tui::platform::ProgramExit& e) {
      EXPECT_EQ(e.Report, "");
      return e.Code;
    } catch (const tui::platform::InputExhausted&) {
      // Running out of scripted keys is reported as a failure of this row instead of leaving the
      // test as an unexpected exception.
      ADD_FAILURE() << "the program still waits for input";
    }
    return -1;
  }

  std::string Dir() const { return dir_.Path().string(); }

  // Stays empty when no key was ever read, which is how the test recognises a run that showed no
  // screen.
  std::optional<std::string> first;
  bool firstSoundOn = false;

 private:
  testing_support::TempDir dir_;
  testing_support::ChangeDir cd_;
};

TEST_P(CommandLineTest, OpensTheFileItNamesOrSaysWhatIsWrong) {
  const CommandCase& c = GetParam();
  // The command tail must be in place before Run, and the keys too, since nothing can be added
  // once the program is running. A run that ends without a screen leaves both keys unread.
  host.Tail = Substituted(c.tail, Dir());
  // The exit dialog and Quit; a box that reports a failed load closes on the Esc.
  host.PushChar(27);
  host.PushChar('Q');

  EXPECT_EQ(Run(), c.code);
  // No run here sorts the current directory's file: a word taken for a switch
  // would make it the file of a --sort.
  EXPECT_EQ(testing_support::ReadFile(fs::path(Dir()) / "TELIX.FON"), demo::MakeDirectoryOf(5));
  EXPECT_FALSE(fs::exists(fs::path(Dir()) / "TELIX.BAK"));
  const std::string opened = Substituted(c.opened, Dir());
  // Rows with a screen and rows without one are checked differently. With a screen, both output
  // streams must stay empty, so a message about a failed load can only have been found on the
  // screen.
  if (!opened.empty()) {
    EXPECT_EQ(editor::DirectoryPath, opened);
    // This has to be an ASSERT: the next check dereferences first, which is undefined when it is
    // empty.
    ASSERT_TRUE(first) << "the program waited for a key";
    EXPECT_NE(first->find(opened), std::string::npos) << "the path line names it:\n" << *first;
    if (c.sound >= 0) {
      EXPECT_EQ(firstSoundOn, c.sound == 1);
    }
    EXPECT_EQ(host.StandardOutput, "");
    EXPECT_EQ(host.StandardError, "");
  } else {
    EXPECT_FALSE(first) << "no screen, no key read";
  }
  const std::string said = Substituted(c.said, Dir());
  // Joins the three places where a message may appear, so a row need not say which one it means.
  // The checks around this one settle that.
  const std::string everything = first.value_or("") + host.StandardOutput + host.StandardError;
  EXPECT_NE(everything.find(said), std::string::npos) << "looked for \"" << said << "\" in:\n" << everything;
  if (c.code == editor::UsageErrorCode) {
    EXPECT_EQ(host.StandardOutput, "");
    // Without this check an empty text would pass the next one: find returns npos, and size() - 1
    // wraps round to the same value.
    ASSERT_FALSE(host.StandardError.empty());
    // The first newline must also be the last character, so the message is one line and that line
    // is ended.
    EXPECT_EQ(host.StandardError.find('\n'), host.StandardError.size() - 1) << "one line";
    EXPECT_NE(host.StandardError.find("(try 'dialshift --help')"), std::string::npos);
  }
}

// Code 0 is a normal end, 1 a path that cannot be used and 2 a wrong command line. In the --list
// row, the text "\n7\t" stands for a line numbered 7, which "sub" with its seven entries has and
// the current directory's file with five has not. "/NS-nothing" is mapped under the root as well,
// but names nothing there, so it counts as a switch and turns the sound off.
INSTANTIATE_TEST_SUITE_P(
    Words, CommandLineTest,
    ::testing::Values(
        CommandCase{"nothing", "", 0, "@/TELIX.FON", "", 1},
        CommandCase{"switches only", " /ns /MONO", 0, "@/TELIX.FON", "", 0},
        CommandCase{"a directory, its file in lower case", " sub", 0, "@/sub/TELIX.FON", "", 1},
        CommandCase{"a directory with a slash, a switch after", " sub/ /NS", 0, "@/sub/TELIX.FON", "", 0},
        CommandCase{"switches before a file", " /NS/NM OTHER.FON", 0, "@/OTHER.FON", "", 0},
        CommandCase{"an absolute file", " @/OTHER.FON", 0, "@/OTHER.FON", "", 1},
        CommandCase{"an absolute directory, a switch before", " /nm @/sub", 0, "@/sub/TELIX.FON", "", 1},
        CommandCase{"a relative path with . and ..", " ./sub/../OTHER.FON", 0, "@/sub/../OTHER.FON", "", 1},
        CommandCase{"a / word that names a directory is a path", " /NS-something", 0, "/NS-something/TELIX.FON",
                    "", 1},
        CommandCase{"a / word that names nothing holds /NS", " /NS-nothing", 0, "@/TELIX.FON", "", 0},
        CommandCase{"a / word that is no switch and names nothing is a missing path", " /no-such-dir/telix", 1,
                    "/no-such-dir/telix", "The file telix does not exist!"},
        CommandCase{"a / word of switches with a piece that is none", " /NSX/usb", 1, "/NSX/usb",
                    "The file usb does not exist!"},
        CommandCase{"--sort of a missing path sorts nothing else", " --sort name /no-such-dir/telix", 1, "",
                    "dialshift: /no-such-dir/telix: The file telix does not exist! You must be in the directory"},
        CommandCase{"--list of a missing path", " --list /no-such-dir/", 1, "",
                    "dialshift: /no-such-dir/TELIX.FON: The file TELIX.FON does not exist!"},
        CommandCase{"a directory whose name holds a ?", " what?", 0, "@/what?/TELIX.FON", "", 1},
        CommandCase{"a switch split over two words is two paths", " /N /S", 2, "",
                    "more than one directory or file: '/N' and '/S'"},
        CommandCase{"a missing file", " missing.fon", 1, "@/missing.fon", "The file missing.fon does not exist!"},
        CommandCase{"a missing directory", " nodir/", 1, "@/nodir/TELIX.FON", "The file TELIX.FON does not exist!"},
        CommandCase{"after --, a / word is a path", " -- /NS", 1, "/NS", "The file NS does not exist!"},
        CommandCase{"two paths", " sub OTHER.FON", 2, "",
                    "dialshift: more than one directory or file: 'sub' and 'OTHER.FON' (try 'dialshift --help')\n"},
        CommandCase{"words the DOS program ignored", " TELIX.FON MONO NS", 2, "",
                    "more than one directory or file: 'TELIX.FON' and 'MONO'"},
        CommandCase{"the root and a word", " / NS", 2, "", "more than one directory or file: '/' and 'NS'"},
        CommandCase{"an unknown long option", " --frob sub", 2, "",
                    "dialshift: unknown option '--frob' (try 'dialshift --help')\n"},
        CommandCase{"an unknown short option", " -x", 2, "", "unknown option '-x'"},
        CommandCase{"--sort without an order", " sub --sort", 2, "", "option '--sort' needs an order"},
        CommandCase{"--sort with a wrong order", " --sort=size", 2, "", "unknown sort order 'size'"},
        CommandCase{"--help with a value", " --help=me", 2, "", "option '--help' takes no value"},
        CommandCase{"--list and --sort", " --list --sort name", 2, "", "only one of --list and --sort"},
        CommandCase{"two sort orders", " --sort name --sort=times", 2, "", "only one of --list and --sort, with one order"},
        CommandCase{"the first mistake wins over --help", " --frob --help", 2, "", "unknown option '--frob'"},
        CommandCase{"--help wins over a later mistake", " --help --frob", 0, "", "Usage: dialshift"},
        CommandCase{"-h before two paths", " -h sub OTHER.FON", 0, "", "Usage: dialshift"},
        CommandCase{"/? among switches", " /NS/?", 0, "", "Usage: dialshift"},
        CommandCase{"a long option cut short", " --he", 0, "", "Usage: dialshift"},
        CommandCase{"--version", " --version", 0, "", "dialshift 3.01\nLicence: MIT"},
        CommandCase{"--list of a directory", " --list sub", 0, "", "\n7\t"},
        CommandCase{"--sort cut short, on a file", " --so=TIMES OTHER.FON", 0, "", ""}));

TEST(ReadInvocation, TakesTheSortOrderAndThePathInAnyPlace) {
  // The order may follow as the next word or after "=", in either case of letters, and "--" ends
  // the options. Naming the same order twice is accepted, whereas the table above refuses "name"
  // followed by "times".
  const struct {
    std::vector<std::string> words;
    editor::SortOrder order;
  } cases[] = {
      {{"--sort", "name", "x"}, editor::ByName},
      {{"x", "--sort=laston"}, editor::ByLastOn},
      {{"--sort", "Times", "--", "x"}, editor::ByTimes},
      {{"--sort=times", "--sort", "times", "x"}, editor::ByTimes},  // the same order twice
  };
  // Every row uses "x" as its path, so one expectation serves them all wherever the path stands
  // among the words.
  for (const auto& c : cases) {
    const editor::Invocation invocation = editor::ReadInvocation(c.words);
    EXPECT_EQ(invocation.What, editor::Action::Sort);
    EXPECT_EQ(invocation.Order, c.order);
    EXPECT_TRUE(invocation.HasPath);
    EXPECT_EQ(invocation.Path, "x");
  }
}

}  // namespace
