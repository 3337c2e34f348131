#pragma once

#include <functional>
#include <future>
#include <memory>
#include <system_error>
#include <thread>

namespace desktop {

// Work run on a thread of its own, whose result is taken as soon as it is set. This is not
// std::async because its future also waits for the thread to exit, which takes milliseconds on a
// loaded machine while the caller waits. The thread is joined when this goes. When no thread can
// be started, the work runs at once on the caller's thread: only later than hoped, never lost.
template <class Result>
class ThreadResult {
 public:
  ThreadResult() = default;
  explicit ThreadResult(std::function<Result()> work) {
    // Shared with the thread, so that the work is still here to run when the thread cannot start.
    const auto task = std::make_shared<std::packaged_task<Result()>>(std::move(work));
    result_ = task->get_future();
    try {
      thread_ = std::jthread([task] { (*task)(); });
    } catch (const std::system_error&) {
      (*task)();
    }
  }

  // False when default-made or once taken.
  bool valid() const { return result_.valid(); }
  // Waits for the result; rethrows what the work raised.
  Result take() { return result_.get(); }

 private:
  std::future<Result> result_;
  std::jthread thread_;
};

}  // namespace desktop
