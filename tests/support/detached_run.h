// A program run with no terminal at all: in a session of its own (so it has no
// controlling terminal and /dev/tty cannot be opened), standard input from
// /dev/null, standard output and standard error collected, as a script or a cron
// job runs it.
#pragma once

#include <string>
#include <vector>

namespace testing_support {

struct DetachedResult {
  int ExitCode = -1;  // 128 + the signal when one ended it, -1 when it did not end in time
  std::string Out;
  std::string Err;
};

// Runs Program with Args in Cwd (empty: the test's own). When OutPath is given,
// standard output goes to that file instead of being collected.
DetachedResult RunDetached(const std::string& program, const std::vector<std::string>& args,
                           const std::string& cwd = "", const std::string& outPath = "");

}  // namespace testing_support
