#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "corvane/crypto/secrets_record.hpp"

namespace server {

// How an extension obtains the access token and the message key (a pair claim, or the pairing
// blob copied by hand) and who may make a claim.

inline constexpr int PAIRING_WINDOW_DEFAULT_SEC = 120;
inline constexpr int PAIRING_WINDOW_MIN_SEC = 10;
inline constexpr int FIRST_RUN_PAIRING_DEFAULT_SEC = 600;
// How long the user has to answer whether a new extension may pair.
inline constexpr double PAIR_CONSENT_TIMEOUT_SEC = 60.0;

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
  std::string reason;  // "allowlisted", "origin mismatch", ...: the refusal's words when refused
  // A new extension while a pairing window is open: the user decides, and `reason` is the
  // refusal unless they allow it. The port is open to every program of the user, and the ID
  // and Origin it names prove nothing.
  bool ask_user = false;
};
PairDecision decide_pair_claim(std::string_view origin, const std::string& ext_id,
                               const std::set<std::string>& allowlist, bool pairing_open);

// The replies to a pair claim, in the message form for the grant (its text holds the secrets).
corvane::Json pair_claim_refusal(const std::string& reason);
corvane::SecureString pair_claim_grant(const corvane::Secrets& secrets);
corvane::Json pair_granted_event();
// The engine events that open and end the question whether a new extension may pair. `program`
// names the process that owns the claiming connection, or is empty when unknown; `outcome` is
// "allowed", "denied", "timed_out" or "closed".
corvane::Json pair_consent_asked_event(std::uint64_t request_id, const std::string& ext_id,
                                       const std::string& program);
corvane::Json pair_consent_ended_event(std::uint64_t request_id, const std::string& outcome);

// {"ws_token":"…","hmac_key":"…"} as compact ASCII JSON in unpadded base64url; empty values for
// what the record lacks.
std::string pairing_blob_b64url(const corvane::Secrets& secrets);

}  // namespace server
