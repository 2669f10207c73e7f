// A test body run in a forked child under a file-size limit, with SIGXFSZ ignored as
// the terminal platform ignores it, so a write past the limit comes back short
// instead of ending the process; what the child changed on disk stays for the
// parent to check.
#pragma once

#include <sys/resource.h>

#include <functional>

namespace testing_support {

// The child's exit code: what Body answers, 99 when it throws; -1 when the child
// did not exit by itself.
int RunUnderFileSizeLimit(rlim_t bytes, const std::function<int()>& body);

}  // namespace testing_support
