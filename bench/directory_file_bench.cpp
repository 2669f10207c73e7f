// Load, backup and save of a full directory (999 entries, 85,978 bytes) on the
// headless platform with real files in a temporary directory. The load keeps the
// file's bytes and its size and time; the save first compares the file on disk with
// them, then makes the backup copy in 2048-byte blocks, writes the new file beside
// the old one (nameless until linked) with the old one's owner, group and mode,
// flushes it to the disk, renames it and flushes the directory (the backup the same).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "editor/directory_file.h"
#include "editor/directory_save.h"
#include "tui/paths.h"
#include "tui/platform/testing/headless.h"
#include "tui/screen.h"

namespace {

namespace fs = std::filesystem;

std::string FullDirectory() {
  std::string bytes(editor::HeaderSize, '\0');
  bytes[6] = static_cast<char>(editor::MaxEntries & 0xFF);
  bytes[7] = static_cast<char>(editor::MaxEntries >> 8);
  for (int k = 1; k <= editor::MaxEntries; ++k) {
    for (std::size_t i = 0; i < editor::EntrySize; ++i) bytes.push_back(static_cast<char>(k + i));
  }
  return bytes;
}

// The headless platform with no key ever typed: the copy's key tests between its
// blocks find none, however many copies run (the script's own end never comes).
class NoKeysHost : public tui::platform::Headless {
 public:
  bool KeyWaiting() override { return false; }
};

// A temporary directory holding TELIX.FON, the headless platform, a started kit.
class Setting {
 public:
  Setting() {
    std::string pattern = (fs::temp_directory_path() / "dialshift-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    dir_ = pattern;
    tui::platform::UseHost(host_);
    tui::DetectVideo();
    tui::StartKit();
    editor::DirectoryPath = (dir_ / "TELIX.FON").string();
    std::ofstream(editor::DirectoryPath, std::ios::binary) << FullDirectory();
  }
  ~Setting() {
    editor::FreeEntries();
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

 private:
  NoKeysHost host_;
  fs::path dir_;
};

void BM_LoadDirectory999(benchmark::State& state) {
  Setting setting;
  for (auto _ : state) {
    editor::LoadDirectory();
    benchmark::DoNotOptimize(editor::Directory.Count);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(FullDirectory().size()));
}
BENCHMARK(BM_LoadDirectory999);

// The backup copy alone: TELIX.FON read in 2048-byte blocks into a new file that
// takes the name TELIX.BAK.
void BM_BackupCopy999(benchmark::State& state) {
  Setting setting;
  const std::string backup = tui::DirOf(editor::DirectoryPath) + "TELIX.BAK";
  for (auto _ : state) benchmark::DoNotOptimize(editor::CopyFile(editor::DirectoryPath, backup));
  state.SetBytesProcessed(state.iterations() * 2 * static_cast<std::int64_t>(FullDirectory().size()));
}
BENCHMARK(BM_BackupCopy999)->Unit(benchmark::kMillisecond);

void BM_SaveDirectory999(benchmark::State& state) {
  Setting setting;
  editor::LoadDirectory();
  for (auto _ : state) editor::SaveDirectory();
  // Each save reads the old file once for the backup and writes two files of its size.
  state.SetBytesProcessed(state.iterations() * 3 * static_cast<std::int64_t>(FullDirectory().size()));
}
BENCHMARK(BM_SaveDirectory999)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
