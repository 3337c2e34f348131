/*
 * On glibc, trims the heap's free memory; elsewhere does nothing.
 */
#include "ui_qt/core/hosting/freed_memory.hpp"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace desktop {

void release_freed_memory() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

}  // namespace desktop
