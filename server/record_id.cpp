/*
 * Hashes a domain and a username into a 12-digit hexadecimal record id.
 */
#include "server/record_id.hpp"

#include "corvane/crypto.hpp"
#include "server/site_identity.hpp"

namespace server {

std::string _compute_record_id(std::string_view domain, std::string_view username_norm) {
  std::string text = _norm(domain);
  // The separator keeps "ab" with "c" apart from "a" with "bc".
  text += '\n';
  text += username_norm;
  const auto digest = corvane::sha256(
      corvane::ByteView(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  return corvane::to_hex(digest).substr(0, 12);
}

}  // namespace server
