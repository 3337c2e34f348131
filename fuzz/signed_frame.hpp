#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "corvane/crypto/crypto.hpp"
#include "corvane/crypto/secrets_record.hpp"
#include "corvane/text/json_text.hpp"
#include "server/channel/canonical_json.hpp"

namespace fuzz_support {

// The frame as the extension would send it: a JSON object given the envelope (token, `ts`,
// `counter`) and signed with the message key over its canonical form. Nothing when the frame is
// not a JSON object, the device has no token or key, or the form cannot express it.
inline std::optional<std::string> signed_frame(const std::string& frame,
                                               const corvane::Secrets& secrets, std::int64_t ts,
                                               std::int64_t counter) {
  corvane::Json body;
  try {
    body = corvane::Json::parse(frame);
  } catch (const corvane::Json::exception&) {
    return std::nullopt;
  }
  if (!body.is_object() || !secrets.ws_token || !secrets.msg_hmac_key) return std::nullopt;
  body.erase("sig");
  body["ws_token"] = std::string(secrets.ws_token->begin(), secrets.ws_token->end());
  body["ts"] = ts;
  body["counter"] = counter;
  const std::optional<std::string> canonical =
      server::canonical_without_sig(corvane::to_json_text(body, corvane::MESSAGE_FORM));
  if (!canonical) return std::nullopt;
  body["sig"] = corvane::to_hex(corvane::hmac_sha256(
      *secrets.msg_hmac_key,
      corvane::ByteView(reinterpret_cast<const std::uint8_t*>(canonical->data()),
                        canonical->size())));
  return corvane::to_json_text(body, corvane::MESSAGE_FORM);
}

}  // namespace fuzz_support
