#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "server/channel/extension_session.hpp"
#include "server/channel/message_verification.hpp"
#include "server/channel/ws_server.hpp"
#include "server/engine/loop_event.hpp"
#include "server/vault/mutation_request.hpp"

namespace server {

// Unbounded first-in-first-out queue of mutation requests, living on the engine loop.
class MutationQueue {
 public:
  explicit MutationQueue(const asio::any_io_executor& executor)
      : wake_(executor, asio::steady_timer::time_point::max()) {}

  void push(MutationRequest request) {
    if (closed_) return;  // the engine is stopping: queued work is discarded
    requests_.push_back(std::move(request));
    wake_.cancel();
  }
  // The next request, or nullopt once the queue has been closed.
  asio::awaitable<std::optional<MutationRequest>> pop() {
    while (requests_.empty() && !closed_) {
      boost::system::error_code ignored;
      co_await wake_.async_wait(asio::redirect_error(asio::use_awaitable, ignored));
      wake_.expires_at(asio::steady_timer::time_point::max());
    }
    if (closed_) co_return std::nullopt;
    MutationRequest request = std::move(requests_.front());
    requests_.pop_front();
    co_return request;
  }
  // Ends the worker's wait; requests still queued are discarded.
  void close() {
    closed_ = true;
    requests_.clear();
    wake_.cancel();
  }
  std::size_t size() const { return requests_.size(); }

 private:
  std::deque<MutationRequest> requests_;
  asio::steady_timer wake_;
  bool closed_ = false;
};

// A change applied on the loop's own thread while a message is answered, waiting to be sealed
// and written before the reply goes out.
struct HeldChange {
  bool changed = false;
  std::string description;
};

// The question whether a new extension may pair, while the user has it: at most one at a time,
// for the claim of one connection, which waits for the answer while its frames are read on.
struct PairConsent {
  std::uint64_t request_id = 0;
  const WsConnection* connection = nullptr;
  std::string ext_id;
  std::optional<bool> answer;  // the user's: true for Allow
  bool connection_ended = false;
  LoopEvent settled;  // an answer came or the connection ended
};

// Everything that exists once per run of the engine loop. The objects are touched only on the
// loop's thread; `closed` may be read from any thread. Work posted to `context` refers to the loop
// by address: it runs only while the context runs, and work that held the loop itself would keep
// it alive for good when a stop leaves that work undone in the loop's own queue.
struct EngineLoop {
  asio::io_context context{1};
  LoopEvent STOP_EVENT;
  LoopEvent EXT_READY_EVENT;
  MutationQueue MUTATION_QUEUE{context.get_executor()};
  LoopEvent worker_finished;
  std::unique_ptr<WsServer> WEBSERVER;
  // The sessions of admitted connections, in admission order, while their handlers run.
  std::vector<std::shared_ptr<ExtensionSession>> WS_CONNECTIONS;
  // Checks the messages of every connection under the secrets it was made for; made again when
  // they change.
  std::optional<MessageVerifier> VERIFIER;
  // Writes the vault file, so that a slow disk never holds the loop; joined when the loop ends.
  asio::thread_pool VAULT_WRITER{1};
  // The open pairing question, if any, and the number of the last one asked.
  std::shared_ptr<PairConsent> PAIR_CONSENT;
  std::uint64_t PAIR_CONSENTS_ASKED = 0;
  // Extensions the user denied or left unanswered, with the end of the pairing window they were
  // asked in: they are not asked about again until a new window opens.
  std::unordered_map<std::string, double> PAIR_DECLINED_IN_WINDOW;
  // While a message is answered: where the changes it asks for wait to be written.
  std::vector<HeldChange>* HELD_CHANGES = nullptr;
  std::atomic<bool> closed{false};

  bool runs_on_this_thread() { return context.get_executor().running_in_this_thread(); }
  // Resumes once the writer has finished everything handed to it before: it takes its work in
  // order.
  asio::awaitable<void> writer_caught_up() {
    co_await asio::co_spawn(
        VAULT_WRITER, []() -> asio::awaitable<void> { co_return; }, asio::use_awaitable);
  }
};

}  // namespace server
