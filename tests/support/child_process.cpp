/*
 * Forks, prepares the child's limits or ids, runs the body there and hands its result back as an
 * exit code, so the parent's own limits and ids stay as they were.
 */
#include "support/child_process.h"

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

namespace testing_support {

namespace {

// Runs Body in a child after Prepare (false: the child ends with 98).
int RunInChild(const std::function<bool()>& prepare, const std::function<int()>& body) {
  const pid_t child = fork();
  if (child < 0) return -1;
  if (child == 0) {
    int code = 98;
    if (prepare()) {
      code = 99;
      try {
        code = body();
      } catch (...) {
      }
    }
    // _exit skips the exit handlers and stream flushing the child inherited, which belong to the
    // parent.
    _exit(code);
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

}  // namespace

int RunUnderFileSizeLimit(rlim_t bytes, const std::function<int()>& body) {
  return RunInChild(
      [bytes] {
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{bytes, bytes};
        setrlimit(RLIMIT_FSIZE, &limit);
        return true;
      },
      body);
}

int RunAs(uid_t uid, gid_t gid, const std::function<int()>& body) {
  // The order matters: once the user id is given up, the process may no longer change its groups.
  return RunInChild(
      [uid, gid] { return setgroups(0, nullptr) == 0 && setresgid(gid, gid, gid) == 0 && setresuid(uid, uid, uid) == 0; },
      body);
}

}  // namespace testing_support
