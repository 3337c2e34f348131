/*
 * Keeps the device's secrets as one JSON object under a single entry of the credential store.
 * Loading turns a missing, damaged or unreadable record into defaults, and only a failing store
 * sets keychain_error, which lets a caller tell it from a first run. Both save functions build a
 * complete record and pass it to the same writer; one draws a new token and signing key, the other
 * takes its values from the caller.
 */
#include "corvane/crypto/secrets_record.hpp"

#include "corvane/crypto/crypto.hpp"

namespace corvane {
namespace {

constexpr std::size_t TOKEN_BYTES = 16;
constexpr std::size_t MESSAGE_KEY_BYTES = 32;

// An empty key is written as null, which stored_key reads back as absent.
Json hex_or_null(ByteView key) {
  return key.empty() ? Json(nullptr) : Json(to_hex(key));
}

void write_record(CredentialStore& store, const Json& record) {
  SecureString text;
  append_json_text(text, record, MESSAGE_FORM);
  try {
    store.write(SERVICE, ACCOUNT, std::string_view(text.data(), text.size()));
  } catch (const CredentialStoreError&) {
    // Callers catch one type, with the store's own error nested inside it as the cause.
    std::throw_with_nested(SecretsWriteError());
  }
}

// A stored key: a non-empty string of hexadecimal digits. A string that is not hexadecimal
// makes the whole record unusable, like text that is not JSON.
struct UnusableRecord {};

// A field that is absent, not a string or empty gives nullopt; only a non-empty string that fails
// to decode throws.
std::optional<SecureBytes> stored_key(const Json& record, const char* name) {
  const auto it = record.find(name);
  if (it == record.end() || !it->is_string() || it->get_ref<const std::string&>().empty()) {
    return std::nullopt;
  }
  auto key = from_hex(it->get_ref<const std::string&>());
  if (!key) throw UnusableRecord{};
  return key;
}

}  // namespace

Secrets load_or_init_secrets(CredentialStore& store) {
  Secrets secrets;
  CredentialRead read;
  try {
    read = store.read(SERVICE, ACCOUNT);
  } catch (const std::exception&) {
    // A store that throws is treated like one that reports failure.
    read.status = CredentialRead::Status::failed;
  }
  if (read.status == CredentialRead::Status::failed) {
    secrets.keychain_error = SECRETS_READ_FAILED;
    return secrets;
  }
  if (read.status == CredentialRead::Status::missing || read.secret.empty()) return secrets;

  Json record;
  try {
    record = Json::parse(read.secret.begin(), read.secret.end());
  } catch (const Json::exception&) {
    return secrets;
  }
  if (!record.is_object()) return secrets;

  try {
    secrets.vault_key = stored_key(record, "vault_key");
    secrets.msg_hmac_key = stored_key(record, "msg_hmac_key");
  } catch (const UnusableRecord&) {
    // A new object is returned because vault_key may already be filled in when msg_hmac_key proves
    // unusable.
    return Secrets{};
  }
  // From here on, a field of the wrong type is skipped and keeps its default, and the others are
  // still read.
  if (const auto it = record.find("ws_token"); it != record.end() && it->is_string()) {
    const auto& token = it->get_ref<const std::string&>();
    secrets.ws_token = SecureString(token.begin(), token.end());
  }
  if (const auto it = record.find("email"); it != record.end() && it->is_string()) {
    secrets.email = it->get<std::string>();
  }
  if (const auto it = record.find("pair_allowlist"); it != record.end() && it->is_array()) {
    secrets.pair_allowlist.assign(it->begin(), it->end());
  }
  return secrets;
}

void save_new_install(CredentialStore& store, ByteView vault_key, const std::string& email) {
  Bytes token = random_bytes(TOKEN_BYTES);
  Bytes message_key = random_bytes(MESSAGE_KEY_BYTES);
  const Json record{{"vault_key", hex_or_null(vault_key)},
                    {"ws_token", to_hex(token)},
                    {"email", email},
                    {"msg_hmac_key", to_hex(message_key)},
                    {"pair_allowlist", Json::array()}};
  // Bytes does not wipe itself when freed, and the write below may throw, so the raw values are
  // cleared first.
  zeroize(token);
  zeroize(message_key);
  write_record(store, record);
}

void save_secrets(CredentialStore& store, ByteView vault_key,
                  const std::optional<SecureString>& ws_token, const std::string& email,
                  const MessageKeyInput& msg_hmac_key,
                  const std::optional<std::vector<Json>>& pair_allowlist) {
  std::vector<Json> allowlist;
  if (pair_allowlist) {
    allowlist = *pair_allowlist;
  } else {
    // The new record replaces the old one whole, so the stored list has to be read back before the
    // write.
    const Secrets stored = load_or_init_secrets(store);
    if (!stored.keychain_error) allowlist = stored.pair_allowlist;
  }

  Json message_key = nullptr;
  // With monostate neither branch runs and the field stays null, as it does for an empty byte key.
  if (const auto* bytes = std::get_if<SecureBytes>(&msg_hmac_key)) {
    message_key = hex_or_null(*bytes);
  } else if (const auto* text = std::get_if<std::string>(&msg_hmac_key)) {
    message_key = *text;
  }
  const Json record{{"vault_key", hex_or_null(vault_key)},
                    {"ws_token", ws_token ? Json(std::string(ws_token->begin(), ws_token->end()))
                                          : Json(nullptr)},
                    {"email", email},
                    {"msg_hmac_key", std::move(message_key)},
                    {"pair_allowlist", Json(allowlist)}};
  write_record(store, record);
}

void factory_reset(CredentialStore& store) {
  try {
    store.remove(SERVICE, ACCOUNT);
  } catch (const std::exception&) {
    // Nothing to undo: without the record the next start runs the first-run set-up.
  }
}

}  // namespace corvane
