#include "server/engine/serial_worker.hpp"

#include <latch>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace server {
namespace {

TEST(SerialWorker, RunsJobsInTheOrderGivenOffTheCallersThread) {
  std::vector<int> done;
  std::vector<std::thread::id> threads;
  std::latch first_may_finish(1);
  {
    SerialWorker worker;
    // The first job waits, so the others queue behind it; the caller is never held.
    worker.post([&] {
      first_may_finish.wait();
      done.push_back(0);
      threads.push_back(std::this_thread::get_id());
    });
    for (int i = 1; i < 5; ++i) {
      worker.post([&, i] {
        done.push_back(i);
        threads.push_back(std::this_thread::get_id());
      });
    }
    first_may_finish.count_down();
  }  // the destructor finishes every job handed over
  EXPECT_EQ(done, (std::vector<int>{0, 1, 2, 3, 4}));
  for (const auto id : threads) {
    EXPECT_NE(id, std::this_thread::get_id());
    EXPECT_EQ(id, threads.front());
  }
}

}  // namespace
}  // namespace server
