// Reads one received message per line and writes its canonical text without "sig" (or "ERROR"),
// for differential tests against another JSON implementation.
#include <iostream>
#include <string>

#include "server/canonical_json.hpp"

int main() {
  std::string line;
  while (std::getline(std::cin, line)) {
    const auto canonical = server::canonical_without_sig(line);
    std::cout << (canonical ? *canonical : std::string("ERROR")) << '\n';
  }
  return 0;
}
