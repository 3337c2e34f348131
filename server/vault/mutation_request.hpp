#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <type_traits>

#include "corvane/text/json_text.hpp"

namespace server {

class Mutator;

// What became of a change by the time mutate_vault returned, so that a caller who waited can tell
// the user the truth instead of assuming success.
enum class MutationOutcome {
  saved,      // applied and written to the vault file
  unchanged,  // the mutator changed nothing, so there was nothing to write
  not_saved,  // applied in memory only: the write failed or there is no vault key; the next
              // saved change writes it
  dropped,    // not applied: no vault is loaded (or, on the direct path, no vault key)
  failed,     // the mutator raised; what it had changed stays in memory
  pending,    // not finished when the call returned (not waited for, or the wait ran out):
              // still queued and applied later
};

// A callable that changes the document and says whether it did. A Mutator is not one of them: it
// is copied, never wrapped (which would lose its reach).
template <class Change>
concept DocumentChange =
    !std::is_same_v<Change, Mutator> && std::is_invocable_r_v<bool, Change&, corvane::Json&>;

// Changes the live vault document in place; true exactly when it changed something.
class Mutator {
 public:
  // What a change may touch. Most may touch anything. Those that leave every entry where it is
  // and each entry's domain as it is (collection records, memberships, settings) say so: the
  // grouping of entries by site then stays valid, and the next request from the extension does
  // not pay for rebuilding it over the whole vault.
  enum class Reach { anything, beside_entry_sites };

  // Any change converts, so that call sites pass their lambdas as they are.
  template <DocumentChange Change>
  Mutator(Change change, Reach reach = Reach::anything)
      : change_(std::move(change)), reach_(reach) {}

  template <DocumentChange Change>
  static Mutator beside_entry_sites(Change change) {
    return Mutator(std::move(change), Reach::beside_entry_sites);
  }

  bool operator()(corvane::Json& vault) const { return change_(vault); }
  Reach reach() const { return reach_; }

 private:
  std::function<bool(corvane::Json& vault)> change_;
  Reach reach_;
};

// What a waiting caller and the worker share about one request. Exactly one side applies it:
// the worker, or the caller that gave up waiting for the hand-over and applies it itself.
class RequestTicket {
 public:
  // The worker's claim; false when the caller has taken the request back.
  bool claim_for_worker() { return claim(Owner::worker); }
  // The caller's claim; false when the worker has the request already.
  bool claim_for_caller() { return claim(Owner::caller); }

  void mark_queued() { signal(queued_); }
  void mark_processed(MutationOutcome outcome) {
    outcome_.store(outcome);
    signal(processed_);
  }
  // Meaningful once wait_processed has returned true.
  MutationOutcome outcome() const { return outcome_.load(); }
  bool wait_queued(std::chrono::duration<double> timeout) { return wait(queued_, timeout); }
  bool wait_processed(std::chrono::duration<double> timeout) { return wait(processed_, timeout); }

 private:
  enum class Owner { none, worker, caller };

  bool claim(Owner who) {
    Owner expected = Owner::none;
    return owner_.compare_exchange_strong(expected, who) || expected == who;
  }
  void signal(bool& flag) {
    {
      const std::lock_guard lock(mutex_);
      flag = true;
    }
    changed_.notify_all();
  }
  bool wait(bool& flag, std::chrono::duration<double> timeout) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return flag; });
  }

  std::atomic<Owner> owner_{Owner::none};
  std::atomic<MutationOutcome> outcome_{MutationOutcome::pending};
  std::mutex mutex_;
  std::condition_variable changed_;
  bool queued_ = false;
  bool processed_ = false;
};

struct MutationRequest {
  std::string description;
  Mutator mutator;
  std::shared_ptr<RequestTicket> ticket;  // only when the caller waits
};

}  // namespace server
