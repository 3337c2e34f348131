#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace server {

// Runs jobs one at a time, in the order they were handed over, on a thread of its own, so that
// a slow call (the credential store over D-Bus can take seconds) never holds the caller. The
// thread starts with the first job; the destructor finishes every job handed over before it
// returns. A job handles its own failures.
class SerialWorker {
 public:
  SerialWorker() = default;
  ~SerialWorker();
  SerialWorker(const SerialWorker&) = delete;
  SerialWorker& operator=(const SerialWorker&) = delete;

  void post(std::function<void()> job);

 private:
  void run();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace server
