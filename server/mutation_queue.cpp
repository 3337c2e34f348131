// mutate_vault: every change of the vault document goes through here. Normally the request is
// queued to the engine loop, where one worker applies requests strictly one after another under
// VAULT_LOCK and writes the vault file after each change; when the loop cannot take work the
// change is applied at once on the caller's thread (the direct path).
#include <cstdio>

#include <boost/asio/post.hpp>

#include "server/engine.hpp"
#include "server/engine_loop.hpp"
#include "server/failure_names.hpp"

namespace server {
namespace {

std::string timed_out_breadcrumb(const std::string& description, double timeout) {
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.2f", timeout);
  return "mutate_vault '" + description + "' timed out after " + seconds + "s";
}

}  // namespace

void Engine::mutate_vault(const std::string& description, Mutator mutator, bool wait,
                          double timeout) {
  const std::shared_ptr<EngineLoop> loop = WS_LOOP.load();
  if (!loop || loop->closed) {
    _sync_fallback(description, mutator, "loop-missing");
    return;
  }
  // The loop cannot process a request while its own thread waits for it.
  if (wait && loop->runs_on_this_thread()) {
    _sync_fallback(description, mutator, "enqueue-result-failed");
    return;
  }

  const auto ticket = wait ? std::make_shared<RequestTicket>() : nullptr;
  try {
    asio::post(loop->context,
               [this, loop, request = MutationRequest{description, mutator, ticket}]() mutable {
                 try {
                   const auto queued_ticket = request.ticket;
                   loop->MUTATION_QUEUE.push(std::move(request));
                   if (queued_ticket) queued_ticket->mark_queued();
                 } catch (const std::exception& error) {
                   _safe_log("mutate_vault '" + request.description +
                             "' enqueue failed: " + failure_type_name(error));
                 }
               });
  } catch (const std::exception&) {
    _sync_fallback(description, mutator, "enqueue-schedule-failed");
    return;
  }
  if (!wait) return;

  const std::chrono::duration<double> limit(timeout);
  // Whoever claims the request applies it, so a late hand-over never applies it a second time.
  if (!ticket->wait_queued(limit) && ticket->claim_for_caller()) {
    _sync_fallback(description, mutator, "enqueue-result-failed");
    return;
  }
  if (!ticket->wait_processed(limit)) _safe_log(timed_out_breadcrumb(description, timeout));
}

void Engine::save_changed_vault(const std::string& description, const std::string& context) {
  const auto secrets = SECRETS.load();
  try {
    config_.vault_io.save_vault(*VAULT, *secrets->vault_key);
  } catch (const std::exception& error) {
    const std::string type = failure_type_name(error);
    _safe_log("save_vault failed after '" + description + "'" + context + ": " + type);
    _notify("vault_save", Json{{"status", "failed"}, {"error", type}});
  }
}

void Engine::_sync_fallback(const std::string& description, const Mutator& mutator,
                            const std::string& tag) {
  std::exception_ptr mutator_failure;
  {
    const std::unique_lock lock(VAULT_LOCK);
    const auto secrets = SECRETS.load();
    if (!VAULT) {
      _safe_log("mutate_vault '" + description + "' dropped: VAULT not loaded yet (" + tag + ")");
    } else if (!secrets->vault_key) {
      _safe_log("mutate_vault '" + description + "' dropped: vault_key missing (" + tag + ")");
    } else {
      try {
        const bool changed = mutator(*VAULT);
        VAULT.note_changed();
        if (changed) save_changed_vault(description, " (" + tag + ")");
      } catch (...) {
        VAULT.note_changed();  // a failing mutator may have changed part of the document
        mutator_failure = std::current_exception();
      }
    }
  }
  _notify("vault_changed");
  if (mutator_failure) std::rethrow_exception(mutator_failure);
}

void Engine::apply_queued(const MutationRequest& request) {
  {
    const std::unique_lock lock(VAULT_LOCK);
    if (!VAULT) {
      _safe_log("mutation '" + request.description + "' dropped: VAULT not loaded yet");
    } else {
      bool changed = false;
      try {
        changed = request.mutator(*VAULT);
      } catch (const std::exception& error) {
        _safe_log("mutation '" + request.description + "' failed: " + failure_type_name(error));
      } catch (...) {
        _safe_log("mutation '" + request.description + "' failed: Exception");
      }
      // Also after a failure: the mutator may have changed part of the document.
      VAULT.note_changed();
      if (changed && !SECRETS.load()->vault_key) {
        _safe_log("save_vault skipped after '" + request.description + "': vault_key missing");
      } else if (changed) {
        save_changed_vault(request.description, "");
      }
    }
  }
  if (request.ticket) request.ticket->mark_processed();
  _notify("vault_changed");
}

asio::awaitable<void> Engine::_mutation_worker(EngineLoop* loop) {
  // No co_await inside a loop condition: GCC 12 miscompiles that form.
  for (;;) {
    std::optional<MutationRequest> request = co_await loop->MUTATION_QUEUE.pop();
    if (!request) break;
    // A caller that gave up waiting for the hand-over has applied the request itself.
    if (request->ticket && !request->ticket->claim_for_worker()) continue;
    apply_queued(*request);
  }
  loop->worker_finished.set();
}

}  // namespace server
