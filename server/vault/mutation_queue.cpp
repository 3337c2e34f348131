// mutate_vault: every change of the vault document goes through here. Normally the request is
// queued to the engine loop, where one worker applies requests strictly one after another under
// VAULT_LOCK and has the vault writer's thread seal the changed document (under SEAL_LOCK, which
// keeps it unchanged meanwhile) and write it, so that neither sealing nor a slow disk holds the
// loop: peeks and fills go on while a change is sealed and written. The worker takes the next
// request, and announces the change, only once the file holds it. When the loop cannot take
// work the change is applied, sealed and written at once on the caller's thread (the direct
// path).
#include <cstdio>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "server/engine/engine_core.hpp"
#include "server/engine/engine_loop.hpp"
#include "server/engine/failure_names.hpp"

namespace server {
namespace {

std::string timed_out_breadcrumb(const std::string& description, double timeout) {
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.2f", timeout);
  return "mutate_vault '" + description + "' timed out after " + seconds + "s";
}

}  // namespace

MutationOutcome EngineCore::mutate_vault(const std::string& description, Mutator mutator, bool wait,
                                         double timeout) {
  const std::shared_ptr<EngineLoop> loop = WS_LOOP.load();
  if (!loop || loop->closed) return _sync_fallback(description, mutator, "loop-missing");
  // The loop cannot process a request while its own thread waits for it: the change is applied
  // at once, and written before the reply of the message being answered.
  if (wait && loop->runs_on_this_thread()) {
    if (loop->HELD_CHANGES == nullptr) {
      return _sync_fallback(description, mutator, "enqueue-result-failed");
    }
    const AppliedChange change = apply_at_once(description, mutator, "enqueue-result-failed");
    loop->HELD_CHANGES->push_back(HeldChange{change.changed, description});
    if (change.mutator_failure) std::rethrow_exception(change.mutator_failure);
    return MutationOutcome::pending;
  }

  const auto ticket = wait ? std::make_shared<RequestTicket>() : nullptr;
  try {
    asio::post(loop->context, [this, loop = loop.get(),
                               request = MutationRequest{description, mutator, ticket}]() mutable {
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
    return _sync_fallback(description, mutator, "enqueue-schedule-failed");
  }
  if (!wait) return MutationOutcome::pending;

  const std::chrono::duration<double> limit(timeout);
  // Whoever claims the request applies it, so a late hand-over never applies it a second time.
  if (!ticket->wait_queued(limit) && ticket->claim_for_caller()) {
    return _sync_fallback(description, mutator, "enqueue-result-failed");
  }
  if (!ticket->wait_processed(limit)) {
    _safe_log(timed_out_breadcrumb(description, timeout));
    return MutationOutcome::pending;
  }
  return ticket->outcome();
}

void EngineCore::report_save_failure(const std::string& description, const std::string& context,
                                     const std::exception& error) const {
  const std::string type = failure_type_name(error);
  _safe_log("save_vault failed after '" + description + "'" + context + ": " + type);
  _notify(EngineEventKind::vault_save, Json{{"status", "failed"}, {"error", type}});
}

MutationOutcome EngineCore::_sync_fallback(const std::string& description, const Mutator& mutator,
                                           const std::string& tag) {
  const AppliedChange change = apply_at_once(description, mutator, tag);
  MutationOutcome outcome = change.applied ? MutationOutcome::unchanged : MutationOutcome::dropped;
  if (change.changed) {
    outcome = MutationOutcome::not_saved;
    std::optional<corvane::SealedVault> sealed = seal_live_vault(description, " (" + tag + ")");
    try {
      if (sealed) {
        config_.vault_io.write_sealed(std::move(*sealed));
        outcome = MutationOutcome::saved;
      }
    } catch (const std::exception& error) {
      report_save_failure(description, " (" + tag + ")", error);
    }
  }
  _notify(EngineEventKind::vault_changed);
  if (change.mutator_failure) std::rethrow_exception(change.mutator_failure);
  return outcome;
}

EngineCore::AppliedChange EngineCore::apply_at_once(const std::string& description,
                                                    const Mutator& mutator,
                                                    const std::string& tag) {
  AppliedChange change;
  const std::unique_lock lock(VAULT_LOCK);
  if (!VAULT) {
    _safe_log("mutate_vault '" + description + "' dropped: VAULT not loaded yet (" + tag + ")");
    return change;
  }
  if (!SECRETS.load()->vault_key) {
    _safe_log("mutate_vault '" + description + "' dropped: vault_key missing (" + tag + ")");
    return change;
  }
  change.applied = true;
  try {
    change.changed = change_document(mutator);
  } catch (...) {
    change.mutator_failure = std::current_exception();
  }
  return change;
}

MutationOutcome EngineCore::apply_queued(const MutationRequest& request) {
  const std::unique_lock lock(VAULT_LOCK);
  if (!VAULT) {
    _safe_log("mutation '" + request.description + "' dropped: VAULT not loaded yet");
    return MutationOutcome::dropped;
  }
  try {
    return change_document(request.mutator) ? MutationOutcome::pending : MutationOutcome::unchanged;
  } catch (const std::exception& error) {
    _safe_log("mutation '" + request.description + "' failed: " + failure_type_name(error));
  } catch (...) {
    _safe_log("mutation '" + request.description + "' failed: Exception");
  }
  return MutationOutcome::failed;
}

bool EngineCore::change_document(const Mutator& mutator) {
  const std::unique_lock seal_lock(SEAL_LOCK);
  bool changed = false;
  try {
    changed = mutator(*VAULT);
  } catch (...) {
    // The mutator may have changed any part of the document before it failed.
    VAULT.note_changed();
    throw;
  }
  if (mutator.reach() == Mutator::Reach::beside_entry_sites) {
    VAULT.note_changed_beside_entry_sites();
  } else {
    VAULT.note_changed();
  }
  if (changed) config_.vault_io.stamp_updated(*VAULT);
  return changed;
}

std::optional<corvane::SealedVault> EngineCore::seal_live_vault(const std::string& description,
                                                                const std::string& context) {
  std::exception_ptr failure;
  {
    const std::shared_lock seal_lock(SEAL_LOCK);
    // Read under the lock: a restore replaces the key and the document together while it holds
    // the lock exclusively, so a seal never pairs one with the other's partner.
    const std::shared_ptr<const corvane::Secrets> secrets = SECRETS.load();
    if (!VAULT) return std::nullopt;
    if (secrets->vault_key) {
      try {
        return config_.vault_io.seal_vault(*std::as_const(VAULT), *secrets->vault_key);
      } catch (...) {
        failure = std::current_exception();
      }
    }
  }
  if (!failure) {
    _safe_log("save_vault skipped after '" + description + "': vault_key missing");
    return std::nullopt;
  }
  // Reported once the document is free again: the host's hook may read it.
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& error) {
    report_save_failure(description, context, error);
  }
  return std::nullopt;
}

asio::awaitable<bool> EngineCore::seal_and_write_off_loop(EngineLoop* loop,
                                                          std::string description) {
  bool written = false;
  try {
    written = co_await asio::co_spawn(loop->VAULT_WRITER, seal_and_write(description),
                                      asio::use_awaitable);
  } catch (const std::exception& error) {
    report_save_failure(description, "", error);
  }
  co_return written;
}

asio::awaitable<bool> EngineCore::seal_and_write(std::string description) {
  std::optional<corvane::SealedVault> sealed = seal_live_vault(description, "");
  if (!sealed) co_return false;
  config_.vault_io.write_sealed(std::move(*sealed));
  co_return true;
}

asio::awaitable<void> EngineCore::_mutation_worker(EngineLoop* loop) {
  // No co_await inside a loop condition: GCC 12 miscompiles that form.
  for (;;) {
    std::optional<MutationRequest> request = co_await loop->MUTATION_QUEUE.pop();
    if (!request) break;
    // A caller that gave up waiting for the hand-over has applied the request itself.
    if (request->ticket && !request->ticket->claim_for_worker()) continue;
    // A change waits for the writer to finish sealing what came before it, so that the loop
    // never waits for the document.
    co_await loop->writer_caught_up();
    MutationOutcome outcome = apply_queued(*request);
    if (outcome == MutationOutcome::pending) {
      const bool written = co_await seal_and_write_off_loop(loop, request->description);
      outcome = written ? MutationOutcome::saved : MutationOutcome::not_saved;
    }
    if (request->ticket) request->ticket->mark_processed(outcome);
    _notify(EngineEventKind::vault_changed);
  }
  loop->worker_finished.set();
}

}  // namespace server
