// Reads one JSON text per line and writes it back in the payload, message and canonical forms,
// one form per line ("ERROR <what>" when writing fails), for differential tests against another
// JSON implementation.
#include <iostream>
#include <string>

#include "corvane/text/json_text.hpp"

int main() {
  std::string line;
  while (std::getline(std::cin, line)) {
    try {
      const corvane::Json value = corvane::Json::parse(line);
      for (const auto& form :
           {corvane::PAYLOAD_FORM, corvane::MESSAGE_FORM, corvane::CANONICAL_FORM}) {
        std::cout << corvane::to_json_text(value, form) << '\n';
      }
    } catch (const std::exception& error) {
      std::cout << "ERROR " << error.what() << '\n';
    }
  }
  return 0;
}
