#include "ui_qt/core/hosting/thread_heap.hpp"

#include <gtest/gtest.h>

#include <thread>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

#if defined(__GLIBC__)
TEST(ReserveThreadHeap, KeepsNoneOfTheRoomInUse) {
  std::thread([] {
    const std::size_t in_use_before = mallinfo2().uordblks;
    desktop::reserve_thread_heap(32 * 1024 * 1024);
    // Other threads of the test program may allocate a little meanwhile; the room is megabytes.
    EXPECT_LT(mallinfo2().uordblks, in_use_before + 256 * 1024);
  }).join();
}
#endif

}  // namespace
