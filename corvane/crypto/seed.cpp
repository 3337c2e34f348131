/*
 * Turns random entropy into a BIP39 phrase, checks a typed phrase, and derives the vault key from
 * a phrase. Generation and checking mirror each other: one appends SHA-256 checksum bits to the
 * entropy and cuts the result into 11-bit word indexes, the other joins the indexes and recomputes
 * the checksum. Derivation runs NFKD, PBKDF2 and HKDF in that order without checking the phrase,
 * so typed text has to pass normalize_and_check first.
 */
#include "corvane/crypto/seed.hpp"

#include <cstdlib>
#include <memory>

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <utf8proc.h>

#include "corvane/crypto/bip39_wordlist.hpp"
#include "corvane/text/unicode_text.hpp"

namespace corvane {
namespace {

// These values are all inputs to the derived key: changing one makes the same phrase give a
// different key.
constexpr int SEED_ROUNDS = 2048;
constexpr std::size_t SEED_SIZE = 64;
constexpr std::string_view SEED_SALT = "mnemonic";
constexpr std::string_view KEY_SALT = "quorbel-r4x";
constexpr std::string_view KEY_INFO = "vault-key-derivation";

bool allowed_word_count(std::size_t words) {
  // Gives 12, 15, 18, 21 or 24. Three words carry 33 bits, 32 of entropy and one of checksum.
  return words >= 12 && words <= 24 && words % 3 == 0;
}

bool bit_at(ByteView bytes, std::size_t index) {
  // Bit 0 is the top bit of the first byte; index 10 reads byte 1 shifted right by 5.
  return (bytes[index / 8] >> (7 - index % 8)) & 1;
}

// NFKD of the phrase, as BIP39 prescribes for the seed's password.
SecureString nfkd(std::string_view text) {
  utf8proc_uint8_t* mapped = nullptr;
  const auto options =
      static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPAT | UTF8PROC_DECOMPOSE);
  const utf8proc_ssize_t size =
      utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(text.data()),
                   static_cast<utf8proc_ssize_t>(text.size()), &mapped, options);
  if (size < 0) throw std::invalid_argument("The phrase is not valid UTF-8");
  SecureString result(reinterpret_cast<const char*>(mapped), static_cast<std::size_t>(size));
  // utf8proc allocates this buffer with malloc, outside the wiping allocator, so it is cleared by
  // hand and released with free.
  OPENSSL_cleanse(mapped, static_cast<std::size_t>(size));
  std::free(mapped);
  return result;
}

struct KdfContextDeleter {
  void operator()(EVP_KDF_CTX* context) const { EVP_KDF_CTX_free(context); }
};

SecureBytes hkdf_sha256(ByteView input_key, std::string_view salt, std::string_view info,
                        std::size_t length) {
  EVP_KDF* kdf = EVP_KDF_fetch(nullptr, OSSL_KDF_NAME_HKDF, nullptr);
  std::unique_ptr<EVP_KDF_CTX, KdfContextDeleter> context(EVP_KDF_CTX_new(kdf));
  // The context holds its own reference. After a failed fetch the context is null too, and the
  // check below catches it.
  EVP_KDF_free(kdf);
  if (!context) throw std::runtime_error("HKDF is not available");
  char digest[] = "SHA256";
  // The casts are there because OSSL_PARAM takes non-const pointers, though the derivation only
  // reads these inputs.
  const OSSL_PARAM params[] = {
      OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, digest, 0),
      OSSL_PARAM_construct_octet_string(
          OSSL_KDF_PARAM_KEY, const_cast<std::uint8_t*>(input_key.data()), input_key.size()),
      OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_SALT, const_cast<char*>(salt.data()),
                                        salt.size()),
      OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_INFO, const_cast<char*>(info.data()),
                                        info.size()),
      OSSL_PARAM_construct_end()};
  SecureBytes key(length);
  if (EVP_KDF_derive(context.get(), key.data(), key.size(), params) != 1) {
    throw std::runtime_error("HKDF failed");
  }
  return key;
}

}  // namespace

SecureString mnemonic_from_entropy(ByteView entropy) {
  const std::size_t entropy_bits = entropy.size() * 8;
  if (entropy_bits < 128 || entropy_bits > 256 || entropy_bits % 32 != 0) {
    throw std::invalid_argument("BIP39 entropy must be 16, 20, 24, 28 or 32 bytes");
  }
  const auto checksum = sha256(entropy);
  const auto& words = bip39_english_words();
  // One checksum bit for every 32 of entropy: 16 bytes give 128 + 4 = 132 bits, which is 12 words.
  const std::size_t total_bits = entropy_bits + entropy_bits / 32;
  SecureString phrase;
  // Room for eight letters, the longest in the English list, and a space per word, so the phrase
  // does not move as it grows.
  phrase.reserve(total_bits / 11 * 9);
  for (std::size_t group = 0; group < total_bits / 11; ++group) {
    std::size_t index = 0;
    // Reads 11 bits, highest first, running on from the entropy into the checksum. In a 12-word
    // phrase the last group covers bits 121 to 131: seven of entropy, then four of checksum.
    for (std::size_t bit = group * 11; bit < group * 11 + 11; ++bit) {
      const bool set =
          bit < entropy_bits ? bit_at(entropy, bit) : bit_at(checksum, bit - entropy_bits);
      index = (index << 1) | (set ? 1 : 0);
    }
    if (group > 0) phrase += ' ';
    phrase.append(words[index].data(), words[index].size());
  }
  return phrase;
}

SecureString generate_mnemonic(int n_words) {
  if (n_words < 0 || !allowed_word_count(static_cast<std::size_t>(n_words))) {
    throw InvalidWordCount();
  }
  // For 12 words: 132 bits in all, 132 * 32 / 33 = 128 of entropy, 16 bytes. Multiplying first
  // keeps the division exact.
  const std::size_t entropy_bytes = static_cast<std::size_t>(n_words) * 11 * 32 / 33 / 8;
  Bytes entropy = random_bytes(entropy_bytes);
  SecureString phrase = mnemonic_from_entropy(entropy);
  zeroize(entropy);
  return phrase;
}

SecureString generate_mnemonic_12() {
  return generate_mnemonic(12);
}
SecureString generate_mnemonic_24() {
  return generate_mnemonic(24);
}

// Returns the words joined by single spaces. Words must match the list exactly, so capitals are
// refused. An unknown word, a wrong count and a bad checksum all throw the same InvalidMnemonic;
// nullopt and blank text fail on the count.
SecureString normalize_and_check(std::optional<std::string_view> typed) {
  const std::string_view text = typed.value_or(std::string_view());
  SecureString normalized;
  std::vector<std::size_t, ZeroizingAllocator<std::size_t>> indexes;  // they spell the phrase
  std::size_t pos = 0;
  while (pos < text.size()) {
    // Skip a run of white space, then take the word up to the next one.
    DecodedCodePoint d = decode_utf8_at(text, pos);
    if (d.valid && is_unicode_space(d.code_point)) {
      pos += d.length;
      continue;
    }
    const std::size_t start = pos;
    while (pos < text.size()) {
      d = decode_utf8_at(text, pos);
      // Bytes that do not decode are not taken as white space; they stay in the word, which then
      // fails the lookup.
      if (d.valid && is_unicode_space(d.code_point)) break;
      pos += d.length;
    }
    const std::string_view word = text.substr(start, pos - start);
    const auto index = bip39_word_index(word);
    if (!index) throw InvalidMnemonic();
    indexes.push_back(*index);
    if (!normalized.empty()) normalized += ' ';
    normalized.append(word.data(), word.size());
  }
  // The arithmetic below relies on this check: the entropy then fills whole bytes and the checksum
  // has 4 to 8 bits.
  if (!allowed_word_count(indexes.size())) throw InvalidMnemonic();

  const std::size_t total_bits = indexes.size() * 11;
  const std::size_t checksum_bits = total_bits / 33;
  const std::size_t entropy_bits = total_bits - checksum_bits;
  SecureBytes entropy(entropy_bits / 8, 0);
  std::size_t carried_checksum = 0;
  for (std::size_t bit = 0; bit < total_bits; ++bit) {
    // An index holds its first bit at position 10. Phrase bit 13 is bit 2 of the second word, so
    // that index is shifted right by 8.
    const bool set = (indexes[bit / 11] >> (10 - bit % 11)) & 1;
    if (bit < entropy_bits) {
      if (set) entropy[bit / 8] |= static_cast<std::uint8_t>(0x80 >> (bit % 8));
    } else {
      carried_checksum = (carried_checksum << 1) | (set ? 1 : 0);
    }
  }
  const auto digest = sha256(entropy);
  // The checksum is the top of the first digest byte: with 4 bits, 0xA7 gives 0xA; with 8, the
  // whole byte counts.
  const std::size_t expected_checksum = digest[0] >> (8 - checksum_bits);
  if (carried_checksum != expected_checksum) throw InvalidMnemonic();
  return normalized;
}

// The salt is used with no passphrase added. Spacing and case are not evened out here, so an extra
// space gives another seed.
SecureBytes bip39_seed(std::string_view phrase) {
  const SecureString password = nfkd(phrase);
  SecureBytes seed(SEED_SIZE);
  if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()),
                        reinterpret_cast<const unsigned char*>(SEED_SALT.data()),
                        static_cast<int>(SEED_SALT.size()), SEED_ROUNDS, EVP_sha512(),
                        static_cast<int>(seed.size()), seed.data()) != 1) {
    throw std::runtime_error("PBKDF2 failed");
  }
  return seed;
}

SecureBytes mnemonic_to_vault_key(std::string_view phrase) {
  const SecureBytes seed = bip39_seed(phrase);
  return hkdf_sha256(seed, KEY_SALT, KEY_INFO, KEY_SIZE);
}

}  // namespace corvane
