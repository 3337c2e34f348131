#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "corvane/crypto/secure_bytes.hpp"

struct evp_cipher_ctx_st;
struct evp_mac_ctx_st;

namespace corvane {

inline constexpr std::size_t KEY_SIZE = 32;
inline constexpr std::size_t NONCE_SIZE = 12;
inline constexpr std::size_t TAG_SIZE = 16;

// A key that is not exactly KEY_SIZE bytes.
class KeySizeError : public std::invalid_argument {
 public:
  KeySizeError() : std::invalid_argument("AES-256-GCM requires a 32-byte key") {}
};

// The GCM tag did not verify: wrong key, or the nonce, ciphertext, tag or additional data changed.
class InvalidTag : public std::runtime_error {
 public:
  InvalidTag() : std::runtime_error("AES-GCM authentication failed") {}
};

struct GcmSealed {
  Bytes nonce;
  Bytes ciphertext;  // ciphertext followed by the 16-byte tag
};

// AES-256-GCM with a fresh random 12-byte nonce and a 128-bit tag.
GcmSealed encrypt_aes_gcm(ByteView key, ByteView plaintext, ByteView aad = {});
// The same with a nonce drawn by the caller, fed piece by piece, for a plaintext that is never
// held whole: each piece's ciphertext is as long as the piece, and the tag, taken once every
// piece is in, seals them all.
class GcmSealer {
 public:
  // Never use one key and nonce twice.
  GcmSealer(ByteView key, ByteView nonce, ByteView aad);
  ~GcmSealer();
  GcmSealer(const GcmSealer&) = delete;
  GcmSealer& operator=(const GcmSealer&) = delete;

  // Encrypts the next piece into `out`, which holds exactly as many bytes.
  void seal(ByteView piece, std::span<std::uint8_t> out);
  // Writes the TAG_SIZE-byte tag; nothing may be sealed after it.
  void finish(std::span<std::uint8_t> tag);

 private:
  struct ContextDeleter {
    void operator()(evp_cipher_ctx_st* context) const;
  };
  std::unique_ptr<evp_cipher_ctx_st, ContextDeleter> context_;
};
// Decrypts `sealed` (the cipher text, then the tag) where it lies; returns the plaintext, which
// fills its front. Throws InvalidTag when the tag does not verify, leaving unverified bytes in
// the buffer for its owner to wipe.
std::span<std::uint8_t> decrypt_aes_gcm_in_place(ByteView key, ByteView nonce,
                                                 std::span<std::uint8_t> sealed, ByteView aad = {});
// Returns the plaintext, in a buffer with room for `spare_capacity` more bytes (a parser that
// reads past the end needs it); throws InvalidTag when the tag does not verify.
SecureBytes decrypt_aes_gcm(ByteView key, ByteView nonce, ByteView ciphertext, ByteView aad = {},
                            std::size_t spare_capacity = 0);

// Overwrites every byte of the buffer with zero; clears only this buffer, not copies elsewhere.
void zeroize(std::span<std::uint8_t> buffer) noexcept;

std::array<std::uint8_t, 32> sha256(ByteView data);
// HMAC-SHA256 of `data` under `key`.
std::array<std::uint8_t, 32> hmac_sha256(ByteView key, ByteView data);
// HMAC-SHA256 under one key for many messages: the key's inner and outer pads are hashed once,
// which costs as much as the HMAC of a short message. One object serves one thread at a time;
// the keyed state is wiped when it goes.
class HmacSha256 {
 public:
  explicit HmacSha256(ByteView key);
  ~HmacSha256();
  HmacSha256(const HmacSha256&) = delete;
  HmacSha256& operator=(const HmacSha256&) = delete;

  std::array<std::uint8_t, 32> mac(ByteView data);

 private:
  struct ContextDeleter {
    void operator()(evp_mac_ctx_st* context) const;
  };
  std::unique_ptr<evp_mac_ctx_st, ContextDeleter> context_;
  bool used_ = false;
};
// Compares in time that depends only on the length, not on where the texts differ.
bool equal_in_constant_time(std::string_view a, std::string_view b);

// Bytes from the operating system's cryptographically secure source.
Bytes random_bytes(std::size_t count);
// Lower-case hexadecimal.
std::string to_hex(ByteView bytes);
// Lower-case or upper-case hexadecimal to bytes; nullopt for anything else.
std::optional<SecureBytes> from_hex(std::string_view hex);

}  // namespace corvane
