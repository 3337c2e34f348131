/*
 * Makes the recovery phrase and key for a new account, and installs a vault from an exported copy.
 * A restore runs in three stages, each with its own failure outcome: the typed words become a key,
 * the key opens the image, and the host installs the opened document. The first two stages work on
 * local values alone, so a bad phrase or image returns before the host is called. A failed restore
 * comes back as a RestoreResult, while new_account_phrase and read_vault_copy throw.
 */
#include "ui_qt/core/account/account_setup.hpp"

#include <algorithm>

#include "corvane/crypto/secrets_record.hpp"
#include "corvane/crypto/seed.hpp"
#include "corvane/platform/credential_store.hpp"
#include "corvane/vault/file_ops.hpp"
#include "corvane/vault/vault_format.hpp"
#include "ui_qt/core/hosting/engine_host.hpp"
#include "ui_qt/core/hosting/off_gui_thread.hpp"

namespace desktop {
namespace {

bool is_secrets_failure(const std::exception& error) {
  return dynamic_cast<const corvane::SecretsWriteError*>(&error) != nullptr ||
         dynamic_cast<const corvane::CredentialStoreError*>(&error) != nullptr;
}

}  // namespace

NewAccountPhrase new_account_phrase() {
  NewAccountPhrase made{corvane::generate_mnemonic(RECOVERY_PHRASE_WORDS), {}};
  // Words are counted by their separators: 12 words have 11 spaces, and 11 + 1 = 12. A doubled or
  // trailing space in a 12-word phrase gives 13 and is refused too.
  if (std::count(made.phrase.begin(), made.phrase.end(), ' ') + 1 != RECOVERY_PHRASE_WORDS) {
    throw AccountSetupError("Seed generator returned an invalid phrase.");
  }
  made.vault_key = corvane::mnemonic_to_vault_key(made.phrase);
  if (made.vault_key.empty())
    throw AccountSetupError("Failed to derive vault key from seed phrase.");
  return made;
}

corvane::Bytes read_vault_copy(const std::filesystem::path& path) {
  return corvane::read_chosen_file(path, MAX_VAULT_COPY_BYTES);
}

RestoreResult restore_vault_copy(EngineHost& host, const corvane::Bytes& image,
                                 std::string_view typed_phrase) {
  corvane::SecureBytes key;
  try {
    key = corvane::mnemonic_to_vault_key(corvane::normalize_and_check(typed_phrase));
  } catch (const std::exception&) {
    return {RestoreOutcome::invalid_phrase, {}};
  }
  if (key.empty()) return {RestoreOutcome::invalid_phrase, {}};

  corvane::Json document;
  try {
    // The lambda borrows image and key, so both must stay alive until this call hands back the
    // document.
    document = run_off_gui_thread([&image, &key] {
      corvane::Json opened = corvane::_unwrap_any(image, key);
      // Thrown inside the try, this ends as wrong_phrase, just like an image the key cannot open.
      if (!opened.is_object()) throw std::invalid_argument("not a vault document");
      return opened;
    });
  } catch (const std::exception&) {
    return {RestoreOutcome::wrong_phrase, {}};
  }

  try {
    host.restore_account(key, std::move(document));
  } catch (const std::exception& error) {
    // Nothing was changed, or what was changed has been put back.
    return {is_secrets_failure(error) ? RestoreOutcome::secrets_not_saved
                                      : RestoreOutcome::not_finalized,
            error.what()};
  }
  return {RestoreOutcome::restored, {}};
}

}  // namespace desktop
