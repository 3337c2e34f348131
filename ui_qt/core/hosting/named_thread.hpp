#pragma once

#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <thread>

namespace desktop {

// A thread named at the operating-system level whose end can be awaited for a bounded time.
// One that has not ended by then is abandoned: it is detached and never joined.
class NamedThread {
 public:
  NamedThread(std::string name, std::function<void()> body);
  ~NamedThread();
  NamedThread(const NamedThread&) = delete;
  NamedThread& operator=(const NamedThread&) = delete;

  bool alive() const;
  // Waits at most `limit` for the body to end; true when it ended.
  bool join_for(std::chrono::milliseconds limit);

 private:
  std::shared_future<void> finished_;
  std::thread thread_;
};

}  // namespace desktop
