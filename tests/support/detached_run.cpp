/*
 * Starts a program in a new session with its output on pipes, gathers both streams under one time
 * limit, then reaps the child and turns its status into an exit code. A setup failure in the
 * parent returns the result with ExitCode still -1.
 */
#include "support/detached_run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

namespace testing_support {

namespace {

constexpr auto TimeLimit = std::chrono::seconds(60);

// Reads both pipes until both are closed or the time is up; false on the time limit.
bool Collect(int out, int err, DetachedResult& result) {
  // One deadline covers the whole run; each poll waits only for what is left of it.
  const auto until = std::chrono::steady_clock::now() + TimeLimit;
  pollfd fds[2] = {{out, POLLIN, 0}, {err, POLLIN, 0}};
  std::string* sinks[2] = {&result.Out, &result.Err};
  int open = (out >= 0) + (err >= 0);
  // poll passes over an entry with a negative descriptor, so -1 marks a stream as absent or
  // finished.
  if (out < 0) fds[0].fd = -1;
  while (open > 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    if (poll(fds, 2, static_cast<int>(left.count())) < 0) continue;
    for (int i = 0; i < 2; ++i) {
      // A closed pipe may report POLLHUP without POLLIN; the read then returns 0 and ends that
      // stream.
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char buffer[4096];
      const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(n));
      } else {
        fds[i].fd = -1;
        --open;
      }
    }
  }
  return true;
}

}  // namespace

DetachedResult RunDetached(const std::string& program, const std::vector<std::string>& args, const std::string& cwd,
                           const std::string& outPath) {
  DetachedResult result;
  int outPipe[2] = {-1, -1}, errPipe[2] = {-1, -1};
  if (pipe2(errPipe, O_CLOEXEC) != 0) return result;
  if (outPath.empty() && pipe2(outPipe, O_CLOEXEC) != 0) return result;
  // Everything the child needs is made before the fork.
  std::vector<std::string> words{program};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // argv points into the strings of words, so words must not change after this.
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);

  const pid_t pid = fork();
  if (pid < 0) return result;
  if (pid == 0) {
    setsid();
    const int in = open("/dev/null", O_RDONLY);
    const int out = outPath.empty() ? outPipe[1] : open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || out < 0 || dup2(in, STDIN_FILENO) < 0 || dup2(out, STDOUT_FILENO) < 0 ||
        dup2(errPipe[1], STDERR_FILENO) < 0)
      _exit(126);
    if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
    // execv does not search PATH, and a relative Program is resolved from Cwd because the chdir
    // came first.
    execv(argv[0], argv.data());
    _exit(127);
  }
  // The parent must drop its write ends, or the pipes would never reach end of file and Collect
  // would run to the limit.
  close(errPipe[1]);
  if (outPipe[1] >= 0) close(outPipe[1]);
  const bool ended = Collect(outPipe[0], errPipe[0], result);
  if (!ended) kill(pid, SIGKILL);
  if (outPipe[0] >= 0) close(outPipe[0]);
  close(errPipe[0]);
  int status = 0;
  // The child is reaped even after a kill, but then ExitCode stays -1. A child ended by signal 11
  // gives 139.
  if (waitpid(pid, &status, 0) == pid && ended) {
    if (WIFEXITED(status)) result.ExitCode = WEXITSTATUS(status);
    else if (WIFSIGNALED(status)) result.ExitCode = 128 + WTERMSIG(status);
  }
  return result;
}

}  // namespace testing_support
