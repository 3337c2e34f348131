/*
 * Decides whether a signed message from the extension is accepted, and returns either the message
 * without its signature or the reason for refusal. The envelope fields are read first, then token,
 * time and counter are checked, and the HMAC is computed last. No state is kept here: the caller
 * supplies the last counter and has to carry the accepted one into the next call.
 */
#include "server/message_verification.hpp"

#include <cmath>
#include <limits>
#include <optional>

#include "corvane/crypto.hpp"
#include "corvane/unicode_text.hpp"
#include "server/canonical_json.hpp"

namespace server {
namespace {

RejectedMessage reject(const char* why) {
  return RejectedMessage{why};
}

// An envelope number: absent or null is 0, a number is cut toward zero, a string of decimal
// digits (optionally signed, surrounding blanks allowed) is its value; anything else fails.
std::optional<std::int64_t> envelope_integer(const corvane::Json& message, const char* name) {
  constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
  constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
  const auto it = message.find(name);
  if (it == message.end() || it->is_null()) return 0;
  if (it->is_boolean()) return it->get<bool>() ? 1 : 0;
  // Tested before is_number_integer, which is also true for unsigned values; those above the
  // signed maximum are capped instead of turning negative.
  if (it->is_number_unsigned()) {
    return static_cast<std::int64_t>(std::min<std::uint64_t>(it->get<std::uint64_t>(), kMax));
  }
  if (it->is_number_integer()) return it->get<std::int64_t>();
  if (it->is_number_float()) {
    const double value = std::trunc(it->get<double>());
    // As a double, kMax rounds up to 2^63, so ">=" catches the values whose cast would overflow.
    if (value >= static_cast<double>(kMax)) return kMax;
    if (value <= static_cast<double>(kMin)) return kMin;
    return static_cast<std::int64_t>(value);
  }
  if (!it->is_string()) return std::nullopt;
  std::string text = corvane::trim(it->get<std::string>());
  const bool negative = !text.empty() && text.front() == '-';
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) text.erase(0, 1);
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos)
    return std::nullopt;
  std::int64_t value = 0;
  for (const char digit : text) {
    // Checked before multiplying, so the sum cannot overflow. After 922337203685477580 a final 7
    // still fits and gives kMax exactly, while an 8 saturates.
    if (value > (kMax - (digit - '0')) / 10) return negative ? kMin : kMax;
    value = value * 10 + (digit - '0');
  }
  return negative ? -value : value;
}

std::string member_text(const corvane::Json& message, const char* name) {
  const auto it = message.find(name);
  return it == message.end() ? std::string() : corvane::as_text(*it);
}

}  // namespace

std::variant<AcceptedMessage, RejectedMessage> verify_signed_message(
    const corvane::Json& message, std::string_view received_text, const corvane::Secrets& secrets,
    std::int64_t now, std::int64_t last_counter) {
  if (!secrets.msg_hmac_key) return reject("verify: missing msg_hmac_key (prod requires HMAC)");
  if (!message.is_object()) return reject("verify: parse error");
  const std::optional<std::int64_t> ts = envelope_integer(message, "ts");
  const std::optional<std::int64_t> counter = envelope_integer(message, "counter");
  if (!ts || !counter) return reject("verify: parse error");
  const std::string sig = member_text(message, "sig");
  const std::string token = member_text(message, "ws_token");
  // Absent numbers were read as 0, so they are refused here together with zero and negative ones.
  if (sig.empty() || *ts <= 0 || *counter <= 0 || token.empty()) {
    return reject("verify: missing fields");
  }
  // Without a configured token the expected text is empty; the received one is known to be
  // non-empty, so the comparison fails and the message is refused.
  const std::string expected_token =
      secrets.ws_token ? std::string(secrets.ws_token->begin(), secrets.ws_token->end())
                       : std::string();
  if (!corvane::equal_in_constant_time(token, expected_token))
    return reject("verify: token mismatch");
  // A difference of exactly MAX_SKEW passes, in either direction.
  if (now - *ts > MAX_SKEW || *ts - now > MAX_SKEW) return reject("verify: ts skew too large");
  // Gaps are allowed but repeats are not: after 7, another 7 is refused, while 8 or 12 passes.
  if (*counter <= last_counter) return reject("verify: counter not increasing");

  // The signed text comes from received_text, whereas the checks above read message, so the caller
  // must pass the very text that message was parsed from. Text that has no canonical form is
  // refused with the same reason as a wrong signature.
  const std::optional<std::string> canonical = canonical_without_sig(received_text);
  if (!canonical) return reject("verify: HMAC mismatch");
  const auto mac = corvane::hmac_sha256(
      *secrets.msg_hmac_key,
      corvane::ByteView(reinterpret_cast<const std::uint8_t*>(canonical->data()),
                        canonical->size()));
  if (!corvane::equal_in_constant_time(corvane::to_hex(mac), sig))
    return reject("verify: HMAC mismatch");

  corvane::Json accepted = message;
  accepted.erase("sig");
  return AcceptedMessage{std::move(accepted), *counter};
}

}  // namespace server
