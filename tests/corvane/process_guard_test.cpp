/*
 * Checks that a successful protect_process_memory leaves both core file limits at zero and the
 * process not dumpable, as read back from the kernel.
 */
#include "corvane/platform/process_guard.hpp"

#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace corvane {
namespace {

// Checked in a child process, which the change cannot outlive.
TEST(ProtectProcessMemory, NoCoreFileAndNotDumpable) {
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The exit status tells the parent which step failed: 1 the call itself, 2 the core limits, 3
    // the dumpable flag.
    if (!protect_process_memory()) ::_exit(1);
    rlimit core{};
    if (::getrlimit(RLIMIT_CORE, &core) != 0 || core.rlim_cur != 0 || core.rlim_max != 0) {
      ::_exit(2);
    }
    ::_exit(::prctl(PR_GET_DUMPABLE) == 0 ? 0 : 3);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace corvane
