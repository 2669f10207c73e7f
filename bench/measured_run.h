// A program run to its end from the small launcher bench/peak_rss.c, so that its peak
// resident memory is its own and not the benchmark's: its exit code, that peak and
// its time from fork to exit. And what the benchmarks that run the program share:
// which build they measure, and the median of their rounds.
#pragma once

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace bench_support {

// The program measured: this build's, or another build named by DIALSHIFT_PROGRAM,
// so two builds can be compared on the same harness.
inline std::string MeasuredProgram() {
  const char* other = std::getenv("DIALSHIFT_PROGRAM");
  return other && *other ? other : DIALSHIFT_BINARY_DIR "/dialshift";
}

// The median of a figure's rounds; -1 when there are none.
inline double Median(std::vector<double> values) {
  if (values.empty()) return -1;
  std::sort(values.begin(), values.end());
  const std::size_t mid = values.size() / 2;
  return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

struct Measured {
  int Code = -1;
  long PeakRssKb = -1;
  double Ms = -1;
};

// Runs Command (its program's full path first) through the launcher at Launcher;
// its standard output is thrown away.
inline Measured MeasuredRun(const std::string& launcher, const std::vector<std::string>& command) {
  Measured result;
  int out[2];
  if (pipe(out) != 0) return result;
  std::vector<std::string> words{launcher};
  words.insert(words.end(), command.begin(), command.end());
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  pid_t pid = -1;
  const bool started = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0;
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  // The launcher's own line is the last; the program's listing, if any, comes first.
  std::string said;
  char buffer[65536];
  for (ssize_t n; started && (n = read(out[0], buffer, sizeof buffer)) > 0;) {
    said.append(buffer, static_cast<std::size_t>(n));
    if (said.size() > sizeof buffer) said.erase(0, said.size() - 256);
  }
  close(out[0]);
  int status = 0;
  if (!started || waitpid(pid, &status, 0) != pid) return result;
  const std::size_t last = said.rfind('\n', said.size() >= 2 ? said.size() - 2 : 0);
  long us = -1;
  if (std::sscanf(said.c_str() + (last == std::string::npos ? 0 : last + 1), "%d %ld %ld", &result.Code,
                  &result.PeakRssKb, &us) == 3)
    result.Ms = static_cast<double>(us) / 1000.0;
  return result;
}

}  // namespace bench_support
