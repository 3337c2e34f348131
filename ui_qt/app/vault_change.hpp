#pragma once

#include <QString>
#include <optional>
#include <string>

#include "server/vault/mutation_request.hpp"

namespace server {
class Engine;
}

namespace desktop {

class ToastManager;

// What the user is told about a change that did not end saved: `failure_text` (the action's own
// words) when it was not applied at all, else why it is not on disk yet. Empty when the change
// is saved or there was nothing to save.
std::optional<QString> unsaved_change_text(server::MutationOutcome outcome,
                                           const QString& failure_text);

// How a change the desktop asked for ended.
struct VaultChangeResult {
  server::MutationOutcome outcome;
  std::optional<QString> failure;  // what to tell the user; empty when saved

  // Whether the engine holds the change (saved, or in memory to be written later).
  bool kept() const {
    return outcome != server::MutationOutcome::dropped &&
           outcome != server::MutationOutcome::failed;
  }
};

// Hands the change to the engine, waits for it (at most the engine's bounded wait) and says how
// it ended, as above. A mutator that raises on the engine's direct path counts as failed.
VaultChangeResult apply_vault_change(server::Engine& engine, const std::string& description,
                                     server::Mutator mutator, const QString& failure_text);

// The same, told as a toast: `success_text` when it is saved, the failure otherwise. Whether it
// is saved. A change that is not saved yet is still in the engine's memory.
bool change_vault_and_tell(server::Engine& engine, ToastManager& toasts,
                           const std::string& description, server::Mutator mutator,
                           const QString& success_text, const QString& failure_text);

}  // namespace desktop
