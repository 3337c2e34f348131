#pragma once

#include <optional>
#include <stdexcept>
#include <string_view>

#include "corvane/crypto/crypto.hpp"
#include "corvane/crypto/secure_bytes.hpp"

namespace corvane {

// Recovery phrases (BIP39, English list) and the vault key derived from them. Phrases and keys
// are secrets: they live in wiped buffers and are never logged.

inline constexpr std::string_view MNEMONIC_LANG = "english";

class InvalidWordCount : public std::invalid_argument {
 public:
  InvalidWordCount() : std::invalid_argument("n_words must be one of 12, 15, 18, 21, 24") {}
};

class InvalidMnemonic : public std::invalid_argument {
 public:
  InvalidMnemonic() : std::invalid_argument("Invalid BIP39 mnemonic.") {}
};

// A new phrase of 12, 15, 18, 21 or 24 words from fresh random entropy.
SecureString generate_mnemonic(int n_words = 12);
SecureString generate_mnemonic_12();
SecureString generate_mnemonic_24();

// The BIP39 phrase of 16, 20, 24, 28 or 32 bytes of entropy.
SecureString mnemonic_from_entropy(ByteView entropy);

// The typed phrase with its words single-spaced, or InvalidMnemonic when the word count, a word
// or the checksum is wrong. A missing text counts as empty.
SecureString normalize_and_check(std::optional<std::string_view> typed);

// The 64-byte BIP39 seed of the phrase (NFKD, PBKDF2-HMAC-SHA512, 2048 rounds, empty passphrase).
SecureBytes bip39_seed(std::string_view phrase);

// The 32-byte vault key: HKDF-SHA256 over the BIP39 seed. The phrase is used exactly as given;
// callers pass a generated phrase or the result of normalize_and_check.
SecureBytes mnemonic_to_vault_key(std::string_view phrase);

}  // namespace corvane
