// The whole program in a pseudo-terminal, for the terminal and fault matrices: a
// dialing directory made in a temporary directory, the program started on it, and
// the screen read back as the list it shows (which entry carries the cursor bar,
// which entry is on the first row, whether the carry marker shows).
#pragma once

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>

#include "support/file_bytes.h"
#include "support/pty_session.h"
#include "support/temp_dir.h"
#include "tools/demo_directory.h"

namespace program_run {

using testing_support::PtyOptions;
using testing_support::PtySession;
using testing_support::VtermCell;
using testing_support::VtermScreen;

inline const std::string Program = DIALSHIFT_BINARY_DIR "/dialshift";
// The demo directory the project ships.
inline const std::string DemoFile = DIALSHIFT_SOURCE_DIR "/examples/TELIX.FON";
// How long a test waits for what it expects to see, on a machine whose every core
// is busy and under the sanitizers: long enough never to fail a right program.
inline constexpr PtySession::Millis Patience = PtySession::DefaultPatience;

// A build with AddressSanitizer, whose LeakSanitizer reads its options and the
// program's threads from /proc and cannot run under a tracer: the runs in a mount
// namespace without /proc, and under strace, are left to the plain build.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool SanitizedBuild = true;
#else
inline constexpr bool SanitizedBuild = false;
#endif
inline constexpr char LeakCheckNeedsProc[] = "LeakSanitizer needs /proc and no tracer";

inline constexpr int FirstListRow = 6;
inline constexpr int LastListRow = 23;

// Entry K of a directory whose three orders are all different and known: the name
// "Board NN", the date and the call count are each a different permutation of 1..Count.
inline int NameRank(int k, int count) { return (k * 7) % (count + 1); }
inline int DateRank(int k, int count) { return (k * 11) % (count + 1); }
inline int TimesRank(int k, int count) { return (k * 13) % (count + 1); }

inline std::string TwoDigits(int n) { return demo::TwoDigits(static_cast<unsigned>(n)); }

// Count entries made by the demo generator; Ranked gives them the names, dates and
// counts of the ranks above (Count + 1 must be prime, as 31 is, for those to be
// permutations).
inline std::string MakeDirectory(int count, bool ranked) {
  std::string file(demo::HeaderSize, '\0');
  demo::PutField(file, 0, 4, "TFON", '\0');
  file[6] = static_cast<char>(count & 0xFF);
  file[7] = static_cast<char>(count >> 8);
  file[63] = '\x5A';
  demo::Sequence random(0x5EEDu);
  for (int k = 1; k <= count; ++k) {
    std::string entry = demo::MakeEntry(random, k);
    if (ranked) {
      demo::PutField(entry, 0, 25, "Board " + TwoDigits(NameRank(k, count)), '\0');
      // Year 60 + rank: the date order follows the rank.
      demo::PutField(entry, 58, 6, "0101" + TwoDigits(60 + DateRank(k, count)), ' ');
      const int times = TimesRank(k, count) * 10;
      entry[64] = static_cast<char>(times & 0xFF);
      entry[65] = static_cast<char>(times >> 8);
    }
    file += entry;
  }
  return file;
}

using testing_support::ReadFile;
using testing_support::WriteFile;

// The file's status, not followed if it is a link.
inline struct stat StatOf(const std::string& path) {
  struct stat st{};
  EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
  return st;
}

// The names in a directory, dot files included.
inline std::set<std::string> DirectoryNames(const std::string& dir) {
  std::set<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      const std::string name = e->d_name;
      if (name != "." && name != "..") names.insert(name);
    }
    closedir(d);
  }
  return names;
}

// The text of cells From..To of a row, as UTF-8.
inline std::string Cells(const VtermScreen& s, int row, int from, int to) {
  std::string text = s.RowText(row);
  // RowText is UTF-8: walk it by code points to find the columns.
  std::string out;
  int col = 1;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t len = 1;
    const auto b = static_cast<unsigned char>(text[i]);
    if (b >= 0xF0) len = 4;
    else if (b >= 0xE0) len = 3;
    else if (b >= 0xC0) len = 2;
    if (col >= from && col <= to) out += text.substr(i, len);
    i += len;
    ++col;
  }
  return out;
}

inline int NumberAt(const VtermScreen& s, int row) {
  const std::string digits = Cells(s, row, 3, 5);
  try {
    return std::stoi(digits);
  } catch (...) {
    return -1;
  }
}

// The cursor bar: the list row drawn in reverse (monochrome) or on a background that
// is not the list's blue.
inline bool Highlighted(const VtermCell& c) {
  if (c.Reverse) return true;
  if (c.Bg.Default) return false;
  return !testing_support::IsPcColour(c.Bg, 1);
}

inline std::optional<int> CursorRow(const VtermScreen& s) {
  for (int row = FirstListRow; row <= LastListRow; ++row)
    if (Highlighted(s.CellAt(row, 10))) return row;
  return std::nullopt;
}

// The entry number under the cursor bar, or -1.
inline int CursorEntry(const VtermScreen& s) {
  const auto row = CursorRow(s);
  return row ? NumberAt(s, *row) : -1;
}

inline int TopEntry(const VtermScreen& s) { return NumberAt(s, FirstListRow); }

// The marker ►, or its ASCII stand-in where the locale's set lacks it.
inline bool CarryMarkerShown(const VtermScreen& s) {
  const auto row = CursorRow(s);
  return row && (s.CellAt(*row, 2).Glyph == U'\u25BA' || s.CellAt(*row, 2).Glyph == U'>');
}

inline std::string NameAt(const VtermScreen& s, int row) { return Cells(s, row, 7, 14); }

// Starts the program in Dir and waits until the list shows its cursor bar and the
// program waits for its first key. Command, when given, is what runs the program
// (setpriv, unshare), the program and its arguments then in Options.
inline std::unique_ptr<PtySession> StartProgram(const std::string& dir, PtyOptions options = {},
                                                const std::string& command = Program) {
  options.Cwd = dir;
  auto session = PtySession::Start(command, options);
  if (!session) return nullptr;
  const bool shown = session->WaitFor(
      [](const VtermScreen& s) { return CursorEntry(s) == 1 && s.ScreenContains("Exit"); }, Patience);
  if (!shown) {
    ADD_FAILURE() << "the list did not show; screen row 1: " << session->Screen().RowText(1) << "\n"
                  << session->Output();
    return nullptr;
  }
  if (!session->WaitIdle(Patience)) {
    ADD_FAILURE() << "the program never waited for its first key";
    return nullptr;
  }
  return session;
}

// Waits until the program has read everything typed at it and sleeps waiting for
// input with nothing left to show: the keys sent so far are taken and acted on. The
// program drops keys typed while it is busy, so a test that types a key whose
// effect cannot be seen waits for this first.
inline bool WaitIdle(PtySession& s, PtySession::Millis timeout = Patience) { return s.WaitIdle(timeout); }

// The CPU time the program uses over two seconds in which nothing happens. A program
// that waits properly uses next to none; one that spins uses the whole two seconds.
inline double IdleCpu(const PtySession& s) {
  const double before = s.CpuSeconds();
  std::this_thread::sleep_for(std::chrono::seconds(2));
  return s.CpuSeconds() - before;
}

// The file of Count entries with entry 1 moved to the end, the bytes after the
// entries where they were.
inline std::string FirstMovedToTheEnd(const std::string& file, int count) {
  const auto record = [&file](int k) {
    return file.substr(demo::HeaderSize + demo::EntrySize * static_cast<std::size_t>(k - 1), demo::EntrySize);
  };
  std::string out = file.substr(0, demo::HeaderSize);
  for (int k = 2; k <= count; ++k) out += record(k);
  out += record(1);
  return out + file.substr(out.size());
}

// Entry 1 carried to the end of a list of Count entries and dropped there.
inline void CarryFirstToTheEnd(PtySession& s, int count) {
  s.Type("\r");
  ASSERT_TRUE(s.WaitFor([](const VtermScreen& v) { return CarryMarkerShown(v); }, Patience));
  s.Type("\x1b[1;5F");
  ASSERT_TRUE(s.WaitFor([count](const VtermScreen& v) { return CursorEntry(v) == count; }, Patience));
  s.Type("\r");
  ASSERT_TRUE(s.WaitFor([](const VtermScreen& v) { return !CarryMarkerShown(v); }, Patience));
}

// The exit dialog, and Save Changes in it.
inline void ChooseSaveChanges(PtySession& s) {
  s.Type("\x1b");
  ASSERT_TRUE(s.WaitForText("You are about to exit", Patience));
  s.Type("s");
}

// Whether the program holds a file open in Dir other than Kept: a new file being
// written there, with a name or none (a nameless one shows as "Dir/#inode (deleted)").
inline bool WritesANewFileIn(pid_t pid, const std::string& dir, const std::string& kept) {
  const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
  std::error_code error;
  for (const auto& fd : std::filesystem::directory_iterator(fds, error)) {
    const std::string target = std::filesystem::read_symlink(fd.path(), error).string();
    if (!error && target.rfind(dir + "/", 0) == 0 && target != kept) return true;
  }
  return false;
}

// Waits until the program writes the backup copy's new file beside the directory file.
inline void WaitForBackupCopy(const PtySession& s, const std::string& dir) {
  const std::string real = std::filesystem::canonical(dir).string();
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  bool copying = false;
  while (!copying && std::chrono::steady_clock::now() < until) {
    copying = WritesANewFileIn(s.Pid(), real, real + "/TELIX.FON");
    if (!copying) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_TRUE(copying) << "the backup copy was not seen";
}

}  // namespace program_run
