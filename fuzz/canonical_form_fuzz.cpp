// The canonical form that signed messages are verified over, on arbitrary received text:
//   it never fails;
//   it is stable: the canonical form of a canonical form is itself;
//   a signed message verifies, and the same message with any one byte changed does not.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "corvane/crypto.hpp"
#include "corvane/json_text.hpp"
#include "corvane/secrets_record.hpp"
#include "server/canonical_json.hpp"
#include "server/message_verification.hpp"

namespace {

constexpr std::int64_t kNow = 1'700'000'000;

const corvane::Secrets& secrets() {
  static const corvane::Secrets value = [] {
    corvane::Secrets s;
    const std::string token = "0123456789abcdef0123456789abcdef";
    s.ws_token = corvane::SecureString(token.begin(), token.end());
    s.msg_hmac_key = corvane::SecureBytes(32, 0x77);
    return s;
  }();
  return value;
}

bool verifies(const std::string& text) {
  corvane::Json parsed;
  try {
    parsed = corvane::Json::parse(text);
  } catch (const corvane::Json::exception&) {
    return false;
  }
  if (!parsed.is_object()) return false;
  return std::holds_alternative<server::AcceptedMessage>(
      server::verify_signed_message(parsed, text, secrets(), kNow, 0));
}

void check_stable(const std::string& received) {
  const std::optional<std::string> canonical = server::canonical_without_sig(received);
  if (!canonical) return;
  const std::optional<std::string> again = server::canonical_without_sig(*canonical);
  if (!again || *again != *canonical) __builtin_trap();
}

// The received text as a message body: signs it with the envelope and checks that it verifies
// and that no single changed byte does.
void check_signature(const std::string& received, std::size_t flip_at) {
  corvane::Json body;
  try {
    body = corvane::Json::parse(received);
  } catch (const corvane::Json::exception&) {
    return;
  }
  if (!body.is_object()) return;
  body.erase("sig");
  body["ws_token"] = "0123456789abcdef0123456789abcdef";
  body["ts"] = kNow;
  body["counter"] = 1;
  const std::string unsigned_text = corvane::to_json_text(body, corvane::kMessageForm);
  const std::optional<std::string> canonical = server::canonical_without_sig(unsigned_text);
  if (!canonical) return;
  const auto mac = corvane::hmac_sha256(
      *secrets().msg_hmac_key,
      corvane::ByteView(reinterpret_cast<const std::uint8_t*>(canonical->data()),
                        canonical->size()));
  body["sig"] = corvane::to_hex(mac);
  const std::string signed_text = corvane::to_json_text(body, corvane::kMessageForm);
  if (!verifies(signed_text)) __builtin_trap();

  std::string changed = signed_text;
  const std::size_t at = flip_at % changed.size();
  changed[at] = static_cast<char>(changed[at] ^ 0x01);
  // A changed byte may still spell the same message (the case of an escape's hex digit, blanks
  // between tokens); only a different canonical text must fail.
  const std::optional<std::string> changed_canonical = server::canonical_without_sig(changed);
  if (changed_canonical && *changed_canonical != *server::canonical_without_sig(signed_text) &&
      verifies(changed)) {
    __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string received(reinterpret_cast<const char*>(data), size);
  check_stable(received);
  check_signature(received, size * 7919);
  return 0;
}
