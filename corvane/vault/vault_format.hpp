#pragma once

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "corvane/crypto/crypto.hpp"
#include "corvane/text/json_text.hpp"

namespace corvane {

// Format 2 (written): MAGIC_V2, 2-byte big-endian header length H, H bytes of header JSON, nonce,
// ciphertext with tag. Format 1 (read only): MAGIC_V1, nonce, ciphertext with tag. The additional
// authenticated data is the magic alone; the header is skipped, never interpreted.
inline constexpr std::array<std::uint8_t, 6> MAGIC_V1{'C', 'R', 'V', 'N', '1', 0};
inline constexpr std::array<std::uint8_t, 6> MAGIC_V2{'C', 'R', 'V', 'N', '2', 0};

// A file image that is too short or carries no known magic.
class VaultFormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Unpadded base64url (RFC 4648, URL-safe alphabet).
std::string _b64url(ByteView bytes);
// The 2-byte length prefix followed by the header text; throws "Header too large" past 65535.
Bytes _make_header();
// The complete format-2 file image of the document under `key`.
Bytes _wrap_v2(const Json& document, ByteView key);
// The same into an image buffer the caller keeps across saves.
void wrap_v2_into(const Json& document, ByteView key, Bytes& image);
// Decrypts a format-2 or format-1 image and parses its payload. Throws VaultFormatError,
// InvalidTag, KeySizeError or the JSON parser's error.
Json _unwrap_any(ByteView image, ByteView key);
// The same without a copy: decrypts the image where it lies, leaving its plain text in the
// buffer. With json_parse_padding() bytes of spare capacity the fast parser reads it in place.
Json open_vault_image(SecureBytes& image, ByteView key);

}  // namespace corvane
