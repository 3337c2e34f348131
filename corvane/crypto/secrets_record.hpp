#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "corvane/crypto/secure_bytes.hpp"
#include "corvane/platform/credential_store.hpp"
#include "corvane/text/json_text.hpp"

namespace corvane {

// The per-device secrets record in the credential store: the vault key, the extension's access
// token and message-signing key, the extension ids allowed to pair, and an e-mail address.

inline constexpr const char* SERVICE = "Talvane";
inline constexpr const char* ACCOUNT = "secrets:v1";
// This system's credential store as the user knows it, for messages.
#if defined(__APPLE__)
#define TALVANE_CREDENTIAL_STORE "macOS Keychain"
#elif defined(_WIN32)
#define TALVANE_CREDENTIAL_STORE "Windows Credential Manager"
#else
#define TALVANE_CREDENTIAL_STORE "Secret Service"
#endif
inline constexpr const char* CREDENTIAL_STORE_NAME = TALVANE_CREDENTIAL_STORE;
inline constexpr const char* SECRETS_READ_FAILED =
    TALVANE_CREDENTIAL_STORE " access failed (read).";
inline constexpr const char* SECRETS_WRITE_FAILED =
    TALVANE_CREDENTIAL_STORE " access failed (write).";
#undef TALVANE_CREDENTIAL_STORE

// The in-memory form of the record.
struct Secrets {
  std::optional<SecureBytes> vault_key;
  std::optional<SecureString> ws_token;
  std::string email;
  std::optional<SecureBytes> msg_hmac_key;
  std::vector<Json> pair_allowlist;           // the stored array's elements, unchanged
  std::optional<std::string> keychain_error;  // _keychain_error: set only when the read failed
};

// Raised when the record cannot be written; the message names no secret.
class SecretsWriteError : public std::runtime_error {
 public:
  SecretsWriteError() : std::runtime_error(SECRETS_WRITE_FAILED) {}
};

// Never fails: a missing, empty or unparseable record gives the defaults, a failing store the
// defaults with keychain_error.
Secrets load_or_init_secrets(CredentialStore& store);

// Writes a fresh record: the key, a new access token and signing key, the e-mail, no approved
// extensions. Every extension must pair again afterwards.
void save_new_install(CredentialStore& store, ByteView vault_key, const std::string& email = {});

// The signing key as save_secrets takes it: bytes (written as hexadecimal), text (written as
// it is) or nothing (null).
using MessageKeyInput = std::variant<std::monostate, SecureBytes, std::string>;

// Rewrites the record. A pair_allowlist of nullopt keeps the stored list.
void save_secrets(CredentialStore& store, ByteView vault_key,
                  const std::optional<SecureString>& ws_token, const std::string& email,
                  const MessageKeyInput& msg_hmac_key = {},
                  const std::optional<std::vector<Json>>& pair_allowlist = std::nullopt);

// Deletes the record; every failure is ignored.
void factory_reset(CredentialStore& store);

}  // namespace corvane
