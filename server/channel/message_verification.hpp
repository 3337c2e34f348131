#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "corvane/crypto/crypto.hpp"
#include "corvane/crypto/secrets_record.hpp"
#include "corvane/text/json_text.hpp"

namespace server {

inline constexpr std::int64_t MAX_SKEW = 120;

// An accepted message: the object without "sig", and the counter it carried.
struct AcceptedMessage {
  corvane::Json message;
  std::int64_t counter = 0;
};

// A rejected message: the breadcrumb that says why ("verify: token mismatch", ...).
struct RejectedMessage {
  std::string breadcrumb;
};

// The checks every signed message passes, in order: a message key exists; the envelope fields
// read; none is missing; the token matches; the timestamp lies within MAX_SKEW of `now`; the
// counter rises above `last_counter`; the HMAC-SHA256 of the canonical form of the received
// text equals `sig` (compared in constant time). Changes nothing: the caller stores the counter.
// The parsed `message` is taken over: an accepted message is that object less "sig".
std::variant<AcceptedMessage, RejectedMessage> verify_signed_message(
    corvane::Json message, std::string_view received_text, const corvane::Secrets& secrets,
    std::int64_t now, std::int64_t last_counter);

// The same checks for every message of a run under one set of secrets, with the message key kept
// ready between messages. One verifier serves one thread at a time.
class MessageVerifier {
 public:
  explicit MessageVerifier(std::shared_ptr<const corvane::Secrets> secrets);

  const std::shared_ptr<const corvane::Secrets>& secrets() const { return secrets_; }
  std::variant<AcceptedMessage, RejectedMessage> verify(corvane::Json message,
                                                        std::string_view received_text,
                                                        std::int64_t now,
                                                        std::int64_t last_counter);
  // The HMAC-SHA256 of `canonical` under the message key, as 64 lowercase hexadecimal digits;
  // nullopt when the secrets hold no message key.
  std::optional<std::string> sign(std::string_view canonical);

 private:
  std::shared_ptr<const corvane::Secrets> secrets_;
  std::optional<corvane::HmacSha256> message_key_;  // absent when the secrets have none
};

}  // namespace server
