/*
 * Pairs a std::thread with a future that is fulfilled after the body returns, because std::thread
 * itself has no timed join. Both alive and join_for watch that future, and the destructor uses it
 * to choose between joining and detaching.
 */
#include "ui_qt/core/hosting/named_thread.hpp"

#if !defined(_WIN32)
#include <pthread.h>
#endif

#include "ui_qt/core/system/failure_reporting.hpp"

namespace desktop {
namespace {

void name_this_thread(const std::string& name) {
#if defined(__linux__)
  // Linux allows 15 bytes plus the terminator and rejects a longer name outright, so it is cut
  // first.
  pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
#elif defined(__APPLE__)
  pthread_setname_np(name.c_str());
#else
  (void)name;
#endif
}

}  // namespace

NamedThread::NamedThread(std::string name, std::function<void()> body) {
  std::promise<void> done;
  finished_ = done.get_future().share();
  thread_ = std::thread(
      [name = std::move(name), body = std::move(body), done = std::move(done)]() mutable {
        name_this_thread(name);
        run_reporting_failures(name, body);
        done.set_value();
      });
}

NamedThread::~NamedThread() {
  if (!thread_.joinable()) return;
  if (alive()) {
    // Destroying a std::thread that is still joinable would terminate the process.
    thread_.detach();
  } else {
    thread_.join();
  }
}

bool NamedThread::alive() const {
  return finished_.wait_for(std::chrono::seconds(0)) != std::future_status::ready;
}

bool NamedThread::join_for(std::chrono::milliseconds limit) {
  if (finished_.wait_for(limit) != std::future_status::ready) return false;
  if (thread_.joinable()) thread_.join();
  return true;
}

}  // namespace desktop
