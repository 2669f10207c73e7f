// Load, backup and save of a full directory (999 entries, 85,978 bytes) on the
// headless platform with real files in a temporary directory. The load opens the
// file's directory and keeps it, and keeps the file's identity, size and times; the
// save opens the file in that directory and looks at it, makes the backup copy in
// 2048-byte blocks, writes the new file beside the old one (nameless until linked)
// with the old one's owner, group and mode, flushes it to the disk, looks at the file
// once more, renames it and flushes the directory (the backup the same). And the
// real program's listing of 999 entries followed by a hole of 1 and 4 GB, its time
// and peak memory (DIALSHIFT_PROGRAM: another build's).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/measured_run.h"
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

// The listing of 999 entries followed by a hole of Arg GB: the program never reads it.
void BM_ListWithAHoleAfterTheEntries(benchmark::State& state) {
  const std::string program = bench_support::MeasuredProgram();
  std::string pattern = (fs::temp_directory_path() / "dialshift-bench-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  const fs::path dir = pattern;
  const std::string file = FullDirectory() + "bytes after the entries";
  std::ofstream((dir / "TELIX.FON").string(), std::ios::binary) << file;
  fs::resize_file(dir / "TELIX.FON", file.size() + (static_cast<std::uintmax_t>(state.range(0)) << 30));
  std::vector<double> ms, kb;
  for (auto _ : state) {
    const bench_support::Measured run = bench_support::MeasuredRun(PEAK_RSS, {program, "--list", dir.string()});
    if (run.Code != 0) {
      state.SkipWithError("the listing failed");
      break;
    }
    ms.push_back(run.Ms);
    kb.push_back(static_cast<double>(run.PeakRssKb));
    state.SetIterationTime(run.Ms / 1000);
  }
  std::error_code ignored;
  fs::remove_all(dir, ignored);
  if (ms.empty()) return;
  state.counters["median_ms"] = bench_support::Median(ms);
  state.counters["peak_rss_kb"] = *std::max_element(kb.begin(), kb.end());
}
BENCHMARK(BM_ListWithAHoleAfterTheEntries)->Arg(1)->Arg(4)->Iterations(9)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
