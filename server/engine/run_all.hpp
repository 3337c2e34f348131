#pragma once

#include <memory>
#include <vector>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>

#include "server/engine/loop_event.hpp"

namespace server {

// Runs the tasks side by side on the loop and completes when every one of them has ended;
// a task's failure is its own and does not stop the others.
inline asio::awaitable<void> run_all(asio::io_context& context,
                                     std::vector<asio::awaitable<void>> tasks) {
  if (tasks.empty()) co_return;
  auto remaining = std::make_shared<std::size_t>(tasks.size());
  const auto all_ended = std::make_shared<LoopEvent>();
  for (auto& task : tasks) {
    asio::co_spawn(context, std::move(task), [remaining, all_ended](std::exception_ptr) {
      if (--*remaining == 0) all_ended->set();
    });
  }
  co_await all_ended->wait();
}

}  // namespace server
