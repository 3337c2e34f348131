#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

#include "corvane/crypto/secure_bytes.hpp"

namespace corvane {

// New passwords: upper-case letters, lower-case letters, digits and symbols, at least one of
// each. The symbols are the printable ASCII ones that sites take without trouble; the space, the
// quotes and the backslash are left out, as forms trim them and sites and data formats escape or
// strip them. The browser extension's generator uses the same classes, so a password looks
// alike wherever it was made.
inline constexpr std::array<std::string_view, 4> PASSWORD_CLASSES{
    "ABCDEFGHIJKLMNOPQRSTUVWXYZ", "abcdefghijklmnopqrstuvwxyz", "0123456789",
    "!#$%&()*+,-./:;<=>?@[]^_{|}~"};
inline constexpr std::string_view PASSWORD_ALPHABET =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789!#$%&()*+,-./:;<=>?@[]^_{|}~";
inline constexpr std::size_t DEFAULT_PASSWORD_LENGTH = 20;
// A random byte below this picks the character at (byte mod alphabet size): it is the largest
// multiple of the alphabet's size that a byte holds, so every character has as many bytes that
// pick it; bytes from here up are drawn again, as taking them modulo would favour the first
// characters.
inline constexpr unsigned ACCEPTED_PASSWORD_BYTES = 256 - 256 % PASSWORD_ALPHABET.size();

// Fills the buffer with random bytes.
using RandomFill = std::function<void(std::uint8_t* bytes, std::size_t count)>;
// The operating system's cryptographically secure source (OpenSSL's RAND_bytes); throws
// std::runtime_error when it fails.
void fill_with_secure_random(std::uint8_t* bytes, std::size_t count);

// A password of `length` characters (at least one per class), uniform over all strings of the
// alphabet of that length that hold every class. Throws std::invalid_argument for a length
// shorter than the number of classes.
SecureString generate_password(std::size_t length = DEFAULT_PASSWORD_LENGTH,
                               const RandomFill& random = fill_with_secure_random);

}  // namespace corvane
