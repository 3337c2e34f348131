// Answers recovery-phrase questions line by line, for differential tests against an independent
// BIP39 implementation. Each input line is "COMMAND HEX", the argument hex-encoded so that any
// text (blanks, line breaks, any script) travels intact; each answer is one line:
//   phrase ENTROPY  -> the phrase (hex of its UTF-8)
//   seed TEXT       -> the 64-byte BIP39 seed (hex)
//   key TEXT        -> the 32-byte vault key (hex)
//   check TEXT      -> the normalised phrase (hex of its UTF-8), or "invalid"
#include <iostream>
#include <string>

#include "corvane/crypto/seed.hpp"

namespace {

std::string unhex(const std::string& hex) {
  std::string bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  }
  return bytes;
}

template <class Text>
std::string hex_of(const Text& text) {
  return corvane::to_hex(
      corvane::ByteView(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

}  // namespace

int main() {
  std::string command;
  std::string argument;
  while (std::cin >> command) {
    std::getline(std::cin, argument);
    const std::size_t start = argument.find_first_not_of(' ');
    const std::string input =
        start == std::string::npos ? std::string() : unhex(argument.substr(start));
    if (command == "phrase") {
      const std::string entropy = input;
      std::cout << hex_of(corvane::mnemonic_from_entropy(corvane::ByteView(
          reinterpret_cast<const std::uint8_t*>(entropy.data()), entropy.size())));
    } else if (command == "seed") {
      std::cout << corvane::to_hex(corvane::bip39_seed(input));
    } else if (command == "key") {
      std::cout << corvane::to_hex(corvane::mnemonic_to_vault_key(input));
    } else if (command == "check") {
      try {
        std::cout << hex_of(corvane::normalize_and_check(input));
      } catch (const corvane::InvalidMnemonic&) {
        std::cout << "invalid";
      }
    } else {
      std::cout << "unknown";
    }
    std::cout << '\n';
  }
  return 0;
}
