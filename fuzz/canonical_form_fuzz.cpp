// The canonical form that signed messages are verified over, on arbitrary received text:
//   it never fails;
//   it is stable: the canonical form of a canonical form is itself;
//   a signed message verifies, and the same message with any one byte changed does not.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "corvane/crypto/crypto.hpp"
#include "corvane/crypto/secrets_record.hpp"
#include "corvane/text/json_text.hpp"
#include "fuzz/signed_frame.hpp"
#include "server/channel/canonical_json.hpp"
#include "server/channel/message_verification.hpp"

namespace {

constexpr std::int64_t NOW = 1'700'000'000;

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
      server::verify_signed_message(parsed, text, secrets(), NOW, 0));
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
  const std::optional<std::string> signed_message =
      fuzz_support::signed_frame(received, secrets(), NOW, 1);
  if (!signed_message) return;
  const std::string& signed_text = *signed_message;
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
