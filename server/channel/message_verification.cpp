/*
 * Checks signed messages and signs outgoing text with the same message key. Both ways in, the free
 * function and MessageVerifier, first make sure that a key exists and then share verify_with_key,
 * so they accept and reject alike; the class merely keeps the keyed HMAC between messages. The
 * cheap envelope checks come before the canonical form and the HMAC are computed. Nothing here
 * remembers the counter: the caller must store the accepted one and pass it in as last_counter
 * next time.
 */
#include "server/channel/message_verification.hpp"

#include <optional>

#include "corvane/crypto/crypto.hpp"
#include "server/channel/canonical_json.hpp"

namespace server {

using corvane::member_text;

namespace {

RejectedMessage reject(const char* why) {
  return RejectedMessage{why};
}

// An envelope number: absent or null is 0, otherwise converted as an integer (a fraction is cut,
// a string of decimal digits counts as its value); nullopt when it cannot be.
std::optional<std::int64_t> envelope_integer(const corvane::Json& message, const char* name) {
  const auto it = message.find(name);
  if (it == message.end() || it->is_null()) return 0;
  return corvane::as_integer(*it);
}

RejectedMessage without_message_key() {
  return reject("verify: missing msg_hmac_key (prod requires HMAC)");
}

// Every check after the first, which found the message key that `message_key` holds.
std::variant<AcceptedMessage, RejectedMessage> verify_with_key(
    corvane::Json message, std::string_view received_text, const corvane::Secrets& secrets,
    corvane::HmacSha256& message_key, std::int64_t now, std::int64_t last_counter) {
  if (!message.is_object()) return reject("verify: parse error");
  const std::optional<std::int64_t> ts = envelope_integer(message, "ts");
  const std::optional<std::int64_t> counter = envelope_integer(message, "counter");
  // Only values that cannot be converted stop here. An absent "ts" has become 0 and is reported as
  // a missing field below, while a text such as "abc" is a parse error.
  if (!ts || !counter) return reject("verify: parse error");
  const std::string sig = member_text(message, "sig");
  const std::string token = member_text(message, "ws_token");
  // Refusing an empty token here also covers a record without ws_token: its expected token is
  // empty, and no message that gets past this line can equal it.
  if (sig.empty() || *ts <= 0 || *counter <= 0 || token.empty()) {
    return reject("verify: missing fields");
  }
  // Read in place: a copy of the token would outlive this check unwiped.
  const std::string_view expected_token =
      secrets.ws_token ? std::string_view(reinterpret_cast<const char*>(secrets.ws_token->data()),
                                          secrets.ws_token->size())
                       : std::string_view();
  if (!corvane::equal_in_constant_time(token, expected_token))
    return reject("verify: token mismatch");
  // Both directions are tested because the sender's clock may run ahead. With now at 1000,
  // timestamps from 880 to 1120 pass.
  if (now - *ts > MAX_SKEW || *ts - now > MAX_SKEW) return reject("verify: ts skew too large");
  // After counter 7, another 7 is a repeat and is refused; 8 or 12 passes, as gaps are allowed.
  if (*counter <= last_counter) return reject("verify: counter not increasing");

  const std::optional<std::string> canonical = canonical_of_received(message, received_text);
  if (!canonical) return reject("verify: HMAC mismatch");
  const auto mac = message_key.mac(corvane::ByteView(
      reinterpret_cast<const std::uint8_t*>(canonical->data()), canonical->size()));
  // The comparison is by text and to_hex gives lowercase digits, so a signature in uppercase does
  // not match.
  if (!corvane::equal_in_constant_time(corvane::to_hex(mac), sig))
    return reject("verify: HMAC mismatch");

  // Removed only now, after the canonical form was taken from the whole message.
  message.erase("sig");
  return AcceptedMessage{std::move(message), *counter};
}

}  // namespace

std::variant<AcceptedMessage, RejectedMessage> verify_signed_message(
    corvane::Json message, std::string_view received_text, const corvane::Secrets& secrets,
    std::int64_t now, std::int64_t last_counter) {
  if (!secrets.msg_hmac_key) return without_message_key();
  corvane::HmacSha256 message_key(*secrets.msg_hmac_key);
  return verify_with_key(std::move(message), received_text, secrets, message_key, now,
                         last_counter);
}

MessageVerifier::MessageVerifier(std::shared_ptr<const corvane::Secrets> secrets)
    : secrets_(std::move(secrets)) {
  // Reads the member, because the parameter has already been moved from.
  if (secrets_->msg_hmac_key) message_key_.emplace(*secrets_->msg_hmac_key);
}

std::variant<AcceptedMessage, RejectedMessage> MessageVerifier::verify(
    corvane::Json message, std::string_view received_text, std::int64_t now,
    std::int64_t last_counter) {
  if (!message_key_) return without_message_key();
  return verify_with_key(std::move(message), received_text, *secrets_, *message_key_, now,
                         last_counter);
}

std::optional<std::string> MessageVerifier::sign(std::string_view canonical) {
  if (!message_key_) return std::nullopt;
  const std::array<std::uint8_t, 32> mac = message_key_->mac(
      corvane::ByteView(reinterpret_cast<const std::uint8_t*>(canonical.data()), canonical.size()));
  return corvane::to_hex(mac);
}

}  // namespace server
