#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "corvane/secrets_record.hpp"

namespace server {

// How an extension obtains the access token and the message key (a pair claim, or the pairing
// blob copied by hand) and who may make a claim.

inline constexpr int PAIRING_WINDOW_DEFAULT_SEC = 120;
inline constexpr int PAIRING_WINDOW_MIN_SEC = 10;
inline constexpr int FIRST_RUN_PAIRING_DEFAULT_SEC = 600;

// A Chromium extension id: exactly 32 characters, each from "a" to "p".
bool is_extension_id(std::string_view text);

// The stored allowlist's items taken as text and trimmed, empty ones skipped, in stored order.
std::vector<std::string> stored_allowlist(const corvane::Secrets& secrets);
// The stored items together with those of TL_PAIR_ALLOWLIST (comma-separated).
std::set<std::string> effective_allowlist(const corvane::Secrets& secrets,
                                          const std::optional<std::string>& env_allowlist);

// True when the extension id is not empty and the Origin begins with its extension origin.
bool _origin_matches_extension(std::string_view origin, std::string_view ext_id);

struct PairDecision {
  bool allowed = false;
  std::string reason;  // "allowlisted", "pairing_mode", "origin mismatch", ...
};
PairDecision decide_pair_claim(std::string_view origin, const std::string& ext_id,
                               const std::set<std::string>& allowlist, bool pairing_open);

// The replies to a pair claim, in the message form for the grant (its text holds the secrets).
corvane::Json pair_claim_refusal(const std::string& reason);
corvane::SecureString pair_claim_grant(const corvane::Secrets& secrets);
corvane::Json pair_granted_event();

// {"ws_token":"…","hmac_key":"…"} as compact ASCII JSON in unpadded base64url; empty values for
// what the record lacks.
std::string pairing_blob_b64url(const corvane::Secrets& secrets);

}  // namespace server
