/*
 * Applies the system's memory restrictions in turn and folds their results into one flag.
 */
#include "corvane/platform/process_guard.hpp"

#include <sys/resource.h>

#if defined(__linux__)
#include <sys/prctl.h>
#endif

namespace corvane {

bool protect_process_memory() {
  const rlimit no_core{0, 0};
  bool protected_all = ::setrlimit(RLIMIT_CORE, &no_core) == 0;
#if defined(__linux__)
  // The call stands left of && so that it runs even when setrlimit failed.
  protected_all = ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) == 0 && protected_all;
#endif
  return protected_all;
}

}  // namespace corvane
