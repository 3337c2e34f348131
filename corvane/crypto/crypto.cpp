/*
 * Wraps OpenSSL's AES-256-GCM, SHA-256, HMAC-SHA256 and random source in calls that throw on
 * failure, and adds constant-time comparison, wiping and hexadecimal conversion. Whole-message
 * encryption draws a nonce and drives the piecewise sealer, whose calls must come in the order
 * constructor, seal, finish. Decryption works in place, and the copying form is built on it. The
 * fetched algorithms and a keyless HMAC context are shared for the life of the process, while a
 * keyed context belongs to one object or one call.
 */
#include "corvane/crypto/crypto.hpp"

#include <memory>
#include <string>
#include <utility>

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

namespace corvane {
namespace {

struct CipherContextDeleter {
  void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextDeleter>;

struct MacContextDeleter {
  void operator()(EVP_MAC_CTX* context) const { EVP_MAC_CTX_free(context); }
};
using MacContext = std::unique_ptr<EVP_MAC_CTX, MacContextDeleter>;

// Algorithms are looked up in the provider once per process: a look-up per call cost more than
// hashing a whole message.
const EVP_CIPHER* aes_256_gcm() {
  // Initialised once even when threads race here. A failed fetch stays cached as null, so later
  // calls throw too.
  static EVP_CIPHER* const cipher = EVP_CIPHER_fetch(nullptr, "AES-256-GCM", nullptr);
  if (cipher == nullptr) throw std::runtime_error("AES-256-GCM is not available");
  return cipher;
}

const EVP_MD* sha256_digest() {
  static EVP_MD* const digest = EVP_MD_fetch(nullptr, "SHA256", nullptr);
  if (digest == nullptr) throw std::runtime_error("SHA-256 is not available");
  return digest;
}

// An HMAC-SHA256 context without a key, duplicated for every message.
const EVP_MAC_CTX& hmac_sha256_template() {
  static const MacContext context = [] {
    EVP_MAC* mac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
    MacContext made(mac != nullptr ? EVP_MAC_CTX_new(mac) : nullptr);
    EVP_MAC_free(mac);  // the context holds its own reference
    char digest_name[] = "SHA256";
    // The digest is fixed here so that a duplicate needs only its key.
    const OSSL_PARAM params[] = {
        OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest_name, 0),
        OSSL_PARAM_construct_end()};
    if (!made || EVP_MAC_CTX_set_params(made.get(), params) != 1) {
      // Throwing leaves the static unset, so the next call tries again, unlike the two fetches
      // above.
      throw std::runtime_error("HMAC-SHA256 is not available");
    }
    return made;
  }();
  return *context;
}

void check_key(ByteView key) {
  if (key.size() != KEY_SIZE) throw KeySizeError();
}

CipherContext new_context() {
  CipherContext context(EVP_CIPHER_CTX_new());
  if (!context) throw std::bad_alloc();
  return context;
}

// OpenSSL's EVP calls report success as 1; zero and negative results alike become an exception
// that names the step.
void require(int openssl_result, const char* what) {
  if (openssl_result != 1) throw std::runtime_error(std::string("AES-GCM failure: ") + what);
}

// EVP lengths are int, so a larger size would change its value in the cast. One piece may hold at
// most 2147483647 bytes.
int as_length(std::size_t size) {
  if (size > static_cast<std::size_t>(INT32_MAX))
    throw std::length_error("AES-GCM input too large");
  return static_cast<int>(size);
}

}  // namespace

void GcmSealer::ContextDeleter::operator()(evp_cipher_ctx_st* context) const {
  EVP_CIPHER_CTX_free(context);
}

GcmSealer::GcmSealer(ByteView key, ByteView nonce, ByteView aad) {
  check_key(key);
  if (nonce.size() != NONCE_SIZE) throw std::invalid_argument("AES-GCM nonce size is wrong");
  // Ownership is handed over by release because the two pointer types have different deleters.
  context_.reset(new_context().release());
  require(EVP_EncryptInit_ex(context_.get(), aes_256_gcm(), nullptr, key.data(), nonce.data()),
          "init");
  // Additional data must go in before the first piece. The null output pointer tells OpenSSL that
  // these bytes are authenticated but not encrypted.
  if (!aad.empty()) {
    int written = 0;
    require(EVP_EncryptUpdate(context_.get(), nullptr, &written, aad.data(), as_length(aad.size())),
            "aad");
  }
}

GcmSealer::~GcmSealer() = default;

// The context carries the counter and the tag state from piece to piece, so pieces of 5 and 20
// bytes give the same ciphertext as one piece of 25.
void GcmSealer::seal(ByteView piece, std::span<std::uint8_t> out) {
  if (out.size() != piece.size()) throw std::invalid_argument("AES-GCM buffer sizes do not match");
  // An empty output span may hold a null pointer, which to OpenSSL marks additional data.
  if (piece.empty()) return;
  int written = 0;
  require(EVP_EncryptUpdate(context_.get(), out.data(), &written, piece.data(),
                            as_length(piece.size())),
          "encrypt");
}

void GcmSealer::finish(std::span<std::uint8_t> tag) {
  if (tag.size() != TAG_SIZE) throw std::invalid_argument("AES-GCM tag size is wrong");
  // GCM is a stream mode: the final step writes no ciphertext.
  int written = 0;
  // The tag can be read only after the final step, so these two calls keep this order.
  require(EVP_EncryptFinal_ex(context_.get(), nullptr, &written), "final");
  require(EVP_CIPHER_CTX_ctrl(context_.get(), EVP_CTRL_GCM_GET_TAG, TAG_SIZE, tag.data()), "tag");
}

GcmSealed encrypt_aes_gcm(ByteView key, ByteView plaintext, ByteView aad) {
  // For 100 bytes of plaintext the buffer holds 116: the ciphertext in the first 100, the tag in
  // the last 16.
  GcmSealed sealed{random_bytes(NONCE_SIZE), Bytes(plaintext.size() + TAG_SIZE)};
  GcmSealer sealer(key, sealed.nonce, aad);
  const std::span<std::uint8_t> out(sealed.ciphertext);
  sealer.seal(plaintext, out.first(plaintext.size()));
  sealer.finish(out.subspan(plaintext.size()));
  return sealed;
}

std::span<std::uint8_t> decrypt_aes_gcm_in_place(ByteView key, ByteView nonce,
                                                 std::span<std::uint8_t> sealed, ByteView aad) {
  check_key(key);
  // An input too short to hold a tag is reported like one that fails to verify, while a key of the
  // wrong size raises KeySizeError. Exactly 16 bytes is allowed and stands for an empty plaintext.
  if (nonce.size() != NONCE_SIZE || sealed.size() < TAG_SIZE) throw InvalidTag();
  const std::span<std::uint8_t> plaintext = sealed.first(sealed.size() - TAG_SIZE);
  const CipherContext context = new_context();
  require(EVP_DecryptInit_ex(context.get(), aes_256_gcm(), nullptr, key.data(), nonce.data()),
          "init");
  int written = 0;
  if (!aad.empty()) {
    require(EVP_DecryptUpdate(context.get(), nullptr, &written, aad.data(), as_length(aad.size())),
            "aad");
  }
  // GCM may write each block of plain text over the cipher text it came from.
  require(EVP_DecryptUpdate(context.get(), plaintext.data(), &written, plaintext.data(),
                            as_length(plaintext.size())),
          "decrypt");
  // The expected tag has to be in the context before the final step, which does the comparison.
  require(EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, TAG_SIZE,
                              sealed.data() + plaintext.size()),
          "tag");
  int final_written = 0;
  // In GCM this step yields no further plaintext; it compares the tags, so the bytes already
  // written count as genuine only once it returns 1.
  if (EVP_DecryptFinal_ex(context.get(), plaintext.data() + written, &final_written) != 1) {
    throw InvalidTag();
  }
  return plaintext;
}

SecureBytes decrypt_aes_gcm(ByteView key, ByteView nonce, ByteView ciphertext, ByteView aad,
                            std::size_t spare_capacity) {
  SecureBytes plaintext;
  // Reserved before the copy, so that the input and the spare room share one block and the buffer
  // is not moved later.
  plaintext.reserve(ciphertext.size() + spare_capacity);
  plaintext.assign(ciphertext.begin(), ciphertext.end());
  // Cuts off the tag: a 116-byte input ends as 100 bytes, with the capacity kept. If the tag does
  // not verify, unwinding frees the buffer through its wiping allocator.
  plaintext.resize(decrypt_aes_gcm_in_place(key, nonce, plaintext, aad).size());
  return plaintext;
}

std::array<std::uint8_t, 32> sha256(ByteView data) {
  std::array<std::uint8_t, 32> digest{};
  unsigned int size = 0;
  if (EVP_Digest(data.data(), data.size(), digest.data(), &size, sha256_digest(), nullptr) != 1) {
    throw std::runtime_error("SHA-256 failed");
  }
  return digest;
}

std::array<std::uint8_t, 32> hmac_sha256(ByteView key, ByteView data) {
  return HmacSha256(key).mac(data);
}

void HmacSha256::ContextDeleter::operator()(evp_mac_ctx_st* context) const {
  EVP_MAC_CTX_free(context);
}

// Duplicating the template skips the fetch and the digest set-up, leaving only the key to set.
HmacSha256::HmacSha256(ByteView key) : context_(EVP_MAC_CTX_dup(&hmac_sha256_template())) {
  if (!context_ || EVP_MAC_init(context_.get(), key.data(), key.size(), nullptr) != 1) {
    throw std::runtime_error("HMAC-SHA256 failed");
  }
}

HmacSha256::~HmacSha256() = default;

// The first call uses the state the constructor prepared; from the second on, the context is
// started again. The flag is set before the other steps, so a call that follows a failed one also
// starts afresh.
std::array<std::uint8_t, 32> HmacSha256::mac(ByteView data) {
  std::array<std::uint8_t, 32> mac{};
  std::size_t size = 0;
  // Without a key, starting again keeps the key already set.
  if ((std::exchange(used_, true) && EVP_MAC_init(context_.get(), nullptr, 0, nullptr) != 1) ||
      EVP_MAC_update(context_.get(), data.data(), data.size()) != 1 ||
      EVP_MAC_final(context_.get(), mac.data(), &size, mac.size()) != 1) {
    throw std::runtime_error("HMAC-SHA256 failed");
  }
  return mac;
}

bool equal_in_constant_time(std::string_view a, std::string_view b) {
  return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

void zeroize(std::span<std::uint8_t> buffer) noexcept {
  // A plain memset could be dropped by the optimiser when the buffer is not read again.
  OPENSSL_cleanse(buffer.data(), buffer.size());
}

Bytes random_bytes(std::size_t count) {
  Bytes bytes(count);
  // A failing source throws, so the zero-filled buffer is not returned as if it were random.
  if (count > 0 && RAND_bytes(bytes.data(), as_length(count)) != 1) {
    throw std::runtime_error("The secure random source failed");
  }
  return bytes;
}

std::optional<SecureBytes> from_hex(std::string_view hex) {
  // An even length keeps hex[i + 1] in range. Empty text gives an empty buffer, not nullopt.
  if (hex.size() % 2 != 0) return std::nullopt;
  const auto nibble = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  SecureBytes bytes;
  bytes.reserve(hex.size() / 2);
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    const int high = nibble(hex[i]);
    const int low = nibble(hex[i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    // For "7f", high is 7 and low is 15, so the byte is 7 * 16 + 15 = 127.
    bytes.push_back(static_cast<std::uint8_t>(high << 4 | low));
  }
  return bytes;
}

std::string to_hex(ByteView bytes) {
  static constexpr char DIGITS[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(bytes.size() * 2);
  for (const std::uint8_t b : bytes) {
    hex += DIGITS[b >> 4];
    hex += DIGITS[b & 0xF];
  }
  return hex;
}

}  // namespace corvane
