/*
 * Holds the rules of pairing as functions of their arguments, with no engine state. A claim is
 * judged by decide_pair_claim against the list that effective_allowlist merges from the stored
 * record and the environment text; the result allows it, refuses it or leaves it to the user. The
 * other functions build the replies, the engine events and the pairing blob. Texts that carry the
 * token and the key go through secret_json_text, which limits how long plain copies stay in
 * memory.
 */
#include "server/channel/pairing.hpp"

#include <algorithm>

#include "corvane/crypto/crypto.hpp"
#include "corvane/text/json_text.hpp"
#include "corvane/text/unicode_text.hpp"
#include "corvane/vault/vault_format.hpp"

namespace server {

bool is_extension_id(std::string_view text) {
  return text.size() == 32 &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= 'a' && c <= 'p'; });
}

std::vector<std::string> stored_allowlist(const corvane::Secrets& secrets) {
  std::vector<std::string> items;
  for (const corvane::Json& item : secrets.pair_allowlist) {
    std::string text = corvane::trim(corvane::as_text(item));
    if (!text.empty()) items.push_back(std::move(text));
  }
  return items;
}

std::set<std::string> effective_allowlist(const corvane::Secrets& secrets,
                                          const std::optional<std::string>& env_allowlist) {
  const std::vector<std::string> stored = stored_allowlist(secrets);
  std::set<std::string> allowlist(stored.begin(), stored.end());
  std::string_view rest = env_allowlist ? std::string_view(*env_allowlist) : std::string_view();
  // Cuts one item per turn. From "a, ,b" it adds a, skips the blank item and adds b; without a
  // further comma the rest is the last item and the loop ends.
  while (!rest.empty()) {
    const std::size_t comma = rest.find(',');
    std::string item = corvane::trim(rest.substr(0, comma));
    if (!item.empty()) allowlist.insert(std::move(item));
    rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
  }
  return allowlist;
}

bool _origin_matches_extension(std::string_view origin, std::string_view ext_id) {
  // Every text starts with the empty one, so without this line an empty id would match any
  // extension's origin.
  if (ext_id.empty()) return false;
  constexpr std::string_view scheme = "chrome-extension://";
  return origin.starts_with(scheme) && origin.substr(scheme.size()).starts_with(ext_id);
}

// The order of the tests matters. The Origin comes first, so a listed id does not help a
// connection from elsewhere. The list comes before the window, so a known extension is granted
// without a question.
PairDecision decide_pair_claim(std::string_view origin, const std::string& ext_id,
                               const std::set<std::string>& allowlist, bool pairing_open) {
  if (!_origin_matches_extension(origin, ext_id)) return {false, "origin mismatch"};
  if (allowlist.contains(ext_id)) return {true, "allowlisted"};
  // Tested before the empty list, because on a first run the list is empty and an open window must
  // still lead to the question.
  if (pairing_open) return {false, "extension not approved", /*ask_user=*/true};
  if (allowlist.empty()) return {false, "no allowlist configured"};
  return {false, "extension not approved"};
}

namespace {

std::string token_text(const corvane::Secrets& secrets) {
  return secrets.ws_token ? std::string(secrets.ws_token->begin(), secrets.ws_token->end()) : "";
}

std::string key_hex(const corvane::Secrets& secrets) {
  return secrets.msg_hmac_key ? corvane::to_hex(*secrets.msg_hmac_key) : "";
}

// Writes an object that holds secrets into a wiping buffer, then wipes the object's texts.
corvane::SecureString secret_json_text(corvane::Json& object,
                                       const corvane::JsonTextOptions& options) {
  corvane::SecureString text;
  corvane::append_json_text(text, object, options);
  // Wiped only after the text has been written. The loop visits the top level alone, so the
  // objects passed in must be flat, and their texts are gone afterwards.
  for (auto& value : object) {
    if (value.is_string()) corvane::wipe_string(value.get_ref<std::string&>());
  }
  return text;
}

}  // namespace

corvane::Json pair_claim_refusal(const std::string& reason) {
  return corvane::Json{{"action", "pair_claim"}, {"ok", false}, {"why", reason}};
}

// A token or key that the record lacks is sent as an empty text, not left out.
corvane::SecureString pair_claim_grant(const corvane::Secrets& secrets) {
  corvane::Json grant{{"action", "pair_claim"},
                      {"ok", true},
                      {"ws_token", token_text(secrets)},
                      {"hmac_key", key_hex(secrets)},
                      {"channel", "prod"}};
  return secret_json_text(grant, corvane::MESSAGE_FORM);
}

// Announces the grant without the token or the key, which belong only in the reply to the
// extension.
corvane::Json pair_granted_event() {
  return corvane::Json{{"status", "auto_granted"}, {"channel", "prod"}};
}

corvane::Json pair_consent_asked_event(std::uint64_t request_id, const std::string& ext_id,
                                       const std::string& program) {
  return corvane::Json{{"status", "consent_asked"},
                       {"request_id", request_id},
                       {"ext_id", ext_id},
                       {"program", program}};
}

corvane::Json pair_consent_ended_event(std::uint64_t request_id, const std::string& outcome) {
  return corvane::Json{
      {"status", "consent_ended"}, {"request_id", request_id}, {"outcome", outcome}};
}

std::string pairing_blob_b64url(const corvane::Secrets& secrets) {
  corvane::Json blob{{"ws_token", token_text(secrets)}, {"hmac_key", key_hex(secrets)}};
  const corvane::SecureString json = secret_json_text(blob, corvane::PAYLOAD_FORM);
  return corvane::_b64url(
      corvane::ByteView(reinterpret_cast<const std::uint8_t*>(json.data()), json.size()));
}

}  // namespace server
