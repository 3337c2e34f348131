#pragma once

#include <algorithm>
#include <chrono>
#include <vector>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace server {

namespace asio = boost::asio;

// A one-way flag that coroutines on the engine loop can wait for, with or without a time limit.
// Touched only on the loop's thread; other threads reach it through the loop's thread-safe
// submission. Each waiter sleeps on a timer of its own, which set() wakes.
class LoopEvent {
 public:
  void set() {
    set_ = true;
    for (asio::steady_timer* waiter : waiters_) waiter->cancel();
  }
  bool is_set() const { return set_; }

  asio::awaitable<void> wait() { co_await wait_until(asio::steady_timer::time_point::max()); }
  // True when the event was set within `limit`.
  asio::awaitable<bool> wait_for(std::chrono::steady_clock::duration limit) {
    const bool set = co_await wait_until(std::chrono::steady_clock::now() + limit);
    co_return set;
  }

 private:
  asio::awaitable<bool> wait_until(asio::steady_timer::time_point deadline) {
    asio::steady_timer timer(co_await asio::this_coro::executor, deadline);
    waiters_.push_back(&timer);
    // No co_await inside a loop condition: GCC 12 miscompiles that form.
    while (!set_ && std::chrono::steady_clock::now() < deadline) {
      boost::system::error_code ignored;
      co_await timer.async_wait(asio::redirect_error(asio::use_awaitable, ignored));
    }
    std::erase(waiters_, &timer);
    co_return set_;
  }

  std::vector<asio::steady_timer*> waiters_;
  bool set_ = false;
};

}  // namespace server
