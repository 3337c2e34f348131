#include "corvane/crypto/password_generator.hpp"

#include <algorithm>
#include <limits>
#include <stdexcept>

#include <openssl/rand.h>

namespace corvane {
namespace {

bool holds_every_class(const SecureString& password) {
  return std::all_of(PASSWORD_CLASSES.begin(), PASSWORD_CLASSES.end(), [&](std::string_view kind) {
    return password.find_first_of(kind) != SecureString::npos;
  });
}

// `length` characters, each drawn uniformly and on its own.
SecureString draw_characters(std::size_t length, const RandomFill& random) {
  SecureString password;
  password.reserve(length);
  SecureBytes bytes;
  while (password.size() < length) {
    bytes.assign(length - password.size(), 0);
    random(bytes.data(), bytes.size());
    for (const std::uint8_t byte : bytes) {
      if (byte < ACCEPTED_PASSWORD_BYTES)
        password.push_back(PASSWORD_ALPHABET[byte % PASSWORD_ALPHABET.size()]);
    }
  }
  return password;
}

}  // namespace

void fill_with_secure_random(std::uint8_t* bytes, std::size_t count) {
  if (count > static_cast<std::size_t>(std::numeric_limits<int>::max()) ||
      RAND_bytes(bytes, static_cast<int>(count)) != 1) {
    throw std::runtime_error("The secure random source failed");
  }
}

SecureString generate_password(std::size_t length, const RandomFill& random) {
  if (length < PASSWORD_CLASSES.size()) {
    throw std::invalid_argument("A password needs at least one character of each class");
  }
  // The whole password is drawn again while a class is missing: each draw is uniform over all
  // strings, so the one kept is uniform over those holding every class, and no class is tied to
  // a position as it would be if places were set aside for one character of each.
  for (;;) {
    SecureString password = draw_characters(length, random);
    if (holds_every_class(password)) return password;
  }
}

}  // namespace corvane
