#include "corvane/vault/vault_format.hpp"

#include <algorithm>
#include <cstring>

#include <openssl/evp.h>

#include "corvane/text/json_parse.hpp"

namespace corvane {
namespace {

constexpr std::size_t SALT_SIZE = 16;
constexpr std::size_t MAX_HEADER_SIZE = 65535;
// Small enough to stay in the processor's cache between writing the text and encrypting it.
constexpr std::size_t PAYLOAD_PIECE_SIZE = 64 * 1024;

bool starts_with(ByteView image, const std::array<std::uint8_t, 6>& magic) {
  return image.size() >= magic.size() && std::equal(magic.begin(), magic.end(), image.begin());
}

// Decrypts the payload that follows the nonce at `nonce_at` where it lies, then moves it to the
// front of the image, so that the image's spare room becomes the fast parser's padding.
Json open_payload(ByteView key, SecureBytes& image, std::size_t nonce_at, ByteView aad) {
  const std::span<std::uint8_t> whole(image);
  const std::span<std::uint8_t> payload = decrypt_aes_gcm_in_place(
      key, whole.subspan(nonce_at, NONCE_SIZE), whole.subspan(nonce_at + NONCE_SIZE), aad);
  std::memmove(image.data(), payload.data(), payload.size());
  // The bytes cut off stay in the buffer's capacity, which is wiped when it is freed.
  image.resize(payload.size());
  // The parser validates UTF-8 and rejects stray bytes.
  return parse_json_text(image);
}

}  // namespace

std::string _b64url(ByteView bytes) {
  std::string text(4 * ((bytes.size() + 2) / 3), '\0');
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()), bytes.data(),
                                static_cast<int>(bytes.size()));
  text.resize(static_cast<std::size_t>(n));
  while (!text.empty() && text.back() == '=') text.pop_back();
  std::replace(text.begin(), text.end(), '+', '-');
  std::replace(text.begin(), text.end(), '/', '_');
  return text;
}

Bytes _make_header() {
  // The salt and kdf_params are carried for a later mode that derives the file key from a pass
  // phrase; with mode "none" the key comes from the device secrets.
  const Json header{{"version", 2},
                    {"salt", _b64url(random_bytes(SALT_SIZE))},
                    {"kdf_params", {{"mode", "none"}}}};
  const std::string text = to_json_text(header, PAYLOAD_FORM);
  if (text.size() > MAX_HEADER_SIZE) throw VaultFormatError("Header too large");
  Bytes prefixed(2 + text.size());
  prefixed[0] = static_cast<std::uint8_t>(text.size() >> 8);
  prefixed[1] = static_cast<std::uint8_t>(text.size() & 0xFF);
  std::copy(text.begin(), text.end(), prefixed.begin() + 2);
  return prefixed;
}

void wrap_v2_into(const Json& document, ByteView key, Bytes& image) {
  if (key.size() != KEY_SIZE) throw KeySizeError();
  const Bytes header = _make_header();
  const Bytes nonce = random_bytes(NONCE_SIZE);
  GcmSealer sealer(key, nonce, MAGIC_V2);

  std::size_t end = MAGIC_V2.size() + header.size() + nonce.size();
  // The image keeps its size from the last save: only bytes beyond it are zeroed before use.
  const auto room_for = [&image](std::size_t size) {
    if (image.size() < size) image.resize(size);
  };
  room_for(end);
  auto out = std::copy(MAGIC_V2.begin(), MAGIC_V2.end(), image.begin());
  out = std::copy(header.begin(), header.end(), out);
  std::copy(nonce.begin(), nonce.end(), out);
  // The payload goes to the cipher a piece at a time, so its plain text is never held whole.
  write_json_text_in_pieces(
      document, PAYLOAD_FORM, PAYLOAD_PIECE_SIZE, [&](std::string_view piece) {
        room_for(end + piece.size());
        sealer.seal(ByteView(reinterpret_cast<const std::uint8_t*>(piece.data()), piece.size()),
                    std::span(image).subspan(end, piece.size()));
        end += piece.size();
      });
  room_for(end + TAG_SIZE);
  sealer.finish(std::span(image).subspan(end, TAG_SIZE));
  image.resize(end + TAG_SIZE);
}

Bytes _wrap_v2(const Json& document, ByteView key) {
  Bytes image;
  wrap_v2_into(document, key, image);
  return image;
}

Json open_vault_image(SecureBytes& image, ByteView key) {
  if (starts_with(image, MAGIC_V2)) {
    if (image.size() < 8) throw VaultFormatError("Corrupt vault (v2 header length missing)");
    const std::size_t header_size = (std::size_t{image[6]} << 8) | image[7];
    const std::size_t nonce_at = 8 + header_size;
    if (image.size() < nonce_at + NONCE_SIZE) {
      throw VaultFormatError("Corrupt vault (v2 header truncated)");
    }
    return open_payload(key, image, nonce_at, MAGIC_V2);
  }
  if (starts_with(image, MAGIC_V1)) {
    constexpr std::size_t NONCE_AT = MAGIC_V1.size();
    if (image.size() < NONCE_AT + NONCE_SIZE) {
      throw VaultFormatError("Corrupt vault (v1 nonce missing)");
    }
    return open_payload(key, image, NONCE_AT, MAGIC_V1);
  }
  throw VaultFormatError("Unrecognized vault format");
}

Json _unwrap_any(ByteView image, ByteView key) {
  SecureBytes copy;
  copy.reserve(image.size() + json_parse_padding());
  copy.assign(image.begin(), image.end());
  return open_vault_image(copy, key);
}

}  // namespace corvane
