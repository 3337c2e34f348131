#pragma once

#include <string_view>

#include "corvane/crypto/crypto.hpp"
#include "corvane/vault/vault_format.hpp"

namespace test_support {

// A vault file image in the older format 1 (magic, nonce, ciphertext with tag; the magic as
// additional data), which the program reads but no longer writes.
inline corvane::Bytes version1_image(corvane::ByteView key, std::string_view payload) {
  const corvane::GcmSealed sealed = corvane::encrypt_aes_gcm(
      key, corvane::ByteView(reinterpret_cast<const std::uint8_t*>(payload.data()), payload.size()),
      corvane::MAGIC_V1);
  corvane::Bytes image(corvane::MAGIC_V1.begin(), corvane::MAGIC_V1.end());
  image.insert(image.end(), sealed.nonce.begin(), sealed.nonce.end());
  image.insert(image.end(), sealed.ciphertext.begin(), sealed.ciphertext.end());
  return image;
}

}  // namespace test_support
