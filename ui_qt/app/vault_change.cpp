/*
 * Runs a vault change through the engine and puts its outcome into words for the user.
 * change_vault_and_tell builds on apply_vault_change, which gets its text from
 * unsaved_change_text; an empty text is what counts as success, so an unchanged vault also shows
 * the success toast.
 */
#include "ui_qt/app/vault_change.hpp"

#include "server/engine/engine.hpp"
#include "ui_qt/app/toast_manager.hpp"

namespace desktop {

std::optional<QString> unsaved_change_text(server::MutationOutcome outcome,
                                           const QString& failure_text) {
  using server::MutationOutcome;
  switch (outcome) {
    case MutationOutcome::saved:
    case MutationOutcome::unchanged:
      return std::nullopt;
    case MutationOutcome::not_saved:
      return QStringLiteral(
          "Not saved yet: the vault file could not be written. Talvane keeps "
          "the change and writes it with the next one.");
    case MutationOutcome::pending:
      return QStringLiteral(
          "Not saved yet: Talvane is still busy and will save the change in "
          "a moment.");
    case MutationOutcome::dropped:
    case MutationOutcome::failed:
      break;
  }
  // Reached when the change was not applied, so the caller's own words are used.
  return failure_text;
}

VaultChangeResult apply_vault_change(server::Engine& engine, const std::string& description,
                                     server::Mutator mutator, const QString& failure_text) {
  // Set before the call so that an exception leaves a defined outcome.
  server::MutationOutcome outcome = server::MutationOutcome::failed;
  try {
    outcome = engine.mutate_vault(description, std::move(mutator), /*wait=*/true);
  } catch (const std::exception&) {
    // The mutator raised on the direct path; the outcome stays `failed`.
  }
  return {outcome, unsaved_change_text(outcome, failure_text)};
}

bool change_vault_and_tell(server::Engine& engine, ToastManager& toasts,
                           const std::string& description, server::Mutator mutator,
                           const QString& success_text, const QString& failure_text) {
  const VaultChangeResult result =
      apply_vault_change(engine, description, std::move(mutator), failure_text);
  // Also taken for not_saved and pending, where the engine still holds the change; false therefore
  // does not mean the change should be applied again.
  if (result.failure) {
    toasts.push(*result.failure, ToastKind::error);
    return false;
  }
  toasts.push(success_text, ToastKind::success);
  return true;
}

}  // namespace desktop
