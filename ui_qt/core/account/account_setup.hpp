#pragma once

#include <cstddef>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

#include "corvane/crypto/secure_bytes.hpp"

namespace desktop {

class EngineHost;

// Setting up the account on this device, as plain operations: a new account's recovery phrase
// and key, and a vault restored from an exported copy. They ask nothing and show nothing; the
// dialogs ask, call them and present what they return.

inline constexpr int RECOVERY_PHRASE_WORDS = 12;

// The generator or the key derivation misbehaved; nothing was stored.
class AccountSetupError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct NewAccountPhrase {
  corvane::SecureString phrase;
  corvane::SecureBytes vault_key;
};

// A fresh recovery phrase of RECOVERY_PHRASE_WORDS words and the vault key it gives. Raises
// AccountSetupError.
NewAccountPhrase new_account_phrase();

// An exported vault is a few dozen MiB at most; a larger file is not one and is not read.
inline constexpr std::size_t MAX_VAULT_COPY_BYTES = std::size_t{256} << 20;

// The bytes of the exported vault file at `path`; raises what reading it raises (a missing or
// unreadable file, one that is no regular file or is larger than MAX_VAULT_COPY_BYTES). Blocks:
// the window calls it off its thread.
corvane::Bytes read_vault_copy(const std::filesystem::path& path);

// How restoring an exported vault ended.
enum class RestoreOutcome {
  restored,
  invalid_phrase,     // the typed words are no valid recovery phrase
  wrong_phrase,       // a valid phrase, but not the one this copy was made with
  secrets_not_saved,  // the credential store refused the new secrets record
  not_finalized,      // installing failed after the record was stored, and was undone
};

struct RestoreResult {
  RestoreOutcome outcome;
  std::string detail;  // the failure's own words, for the last two outcomes
};

// Derives the key from `typed_phrase`, opens `image` with it off the calling thread (which keeps
// serving its events meanwhile), and installs the vault with a new secrets record for the key,
// replacing this device's vault. Nothing is changed unless it is `restored`.
RestoreResult restore_vault_copy(EngineHost& host, const corvane::Bytes& image,
                                 std::string_view typed_phrase);

}  // namespace desktop
