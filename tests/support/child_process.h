// Test bodies run in a forked child: under a file-size limit, or as another user.
// What the child changed on disk stays for the parent to check.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <functional>

namespace testing_support {

// Under the limit, SIGXFSZ is ignored as the terminal platform ignores it, so a
// write past the limit comes back short instead of ending the process. The child's
// exit code: what Body answers, 99 when it throws; -1 when the child did not exit by
// itself.
int RunUnderFileSizeLimit(rlim_t bytes, const std::function<int()>& body);
// As user Uid in group Gid with no other groups (the caller must be root); 98 when
// the ids cannot be taken.
int RunAs(uid_t uid, gid_t gid, const std::function<int()>& body);

}  // namespace testing_support
