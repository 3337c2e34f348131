/*
 * Hashes text with SHA-256 and returns the digest in hexadecimal, cut to 12 digits for a record id
 * and whole for a password.
 */
#include "server/vault/record_id.hpp"

#include "corvane/crypto/crypto.hpp"
#include "server/login/site_identity.hpp"

namespace server {

std::string _compute_record_id(std::string_view domain, std::string_view username_norm) {
  std::string text = _norm(domain);
  // Without a separator, "ab" with "c" and "a" with "bc" would hash the same text.
  text += '\n';
  text += username_norm;
  const auto digest = corvane::sha256(
      corvane::ByteView(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  return corvane::to_hex(digest).substr(0, 12);
}

std::string _pw_hash(std::string_view password) {
  try {
    return corvane::to_hex(corvane::sha256(corvane::ByteView(
        reinterpret_cast<const std::uint8_t*>(password.data()), password.size())));
  } catch (const std::exception&) {
    // An empty text marks a failed hash; a real digest has 64 digits.
    return "";
  }
}

}  // namespace server
