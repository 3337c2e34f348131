// The vault file reader on hostile bytes. The first byte chooses what the rest is:
//   even: a whole file image, opened with the fuzz key;
//   odd:  a payload, sealed here into a valid format-2 image, so that the JSON parser and the
//         document checks behind the decryption see the bytes.
// A file may be rejected only with the reader's documented errors.
#include <cstddef>
#include <cstdint>

#include "corvane/crypto/crypto.hpp"
#include "corvane/vault/vault_document.hpp"
#include "corvane/vault/vault_format.hpp"

namespace {

const corvane::Bytes KEY(32, 0x5a);

corvane::Bytes sealed_image(corvane::ByteView payload) {
  corvane::Bytes image(corvane::MAGIC_V2.begin(), corvane::MAGIC_V2.end());
  const corvane::Bytes header = corvane::_make_header();
  image.insert(image.end(), header.begin(), header.end());
  const corvane::GcmSealed sealed = corvane::encrypt_aes_gcm(KEY, payload, corvane::MAGIC_V2);
  image.insert(image.end(), sealed.nonce.begin(), sealed.nonce.end());
  image.insert(image.end(), sealed.ciphertext.begin(), sealed.ciphertext.end());
  return image;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const corvane::ByteView rest(data + 1, size - 1);
  const corvane::Bytes image =
      data[0] % 2 == 0 ? corvane::Bytes(rest.begin(), rest.end()) : sealed_image(rest);
  try {
    (void)corvane::_ensure_shape(corvane::_unwrap_any(image, KEY), 1'700'000'000);
  } catch (const corvane::VaultFormatError&) {
  } catch (const corvane::InvalidTag&) {
  } catch (const corvane::VaultPayloadError&) {
  } catch (const corvane::Json::exception&) {
  }
  return 0;
}
