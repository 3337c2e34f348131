// Reads one received message per line and writes its canonical text without "sig" (or "ERROR"),
// for differential tests against another JSON implementation. With --from-text only the text
// path is used; otherwise the message is parsed first, as the engine does on receipt.
//   canonical_cli [--from-text]
#include <iostream>
#include <string>

#include "server/channel/canonical_json.hpp"

int main(int argc, char** argv) {
  const bool from_text = argc == 2 && std::string(argv[1]) == "--from-text";
  std::string line;
  while (std::getline(std::cin, line)) {
    std::optional<std::string> canonical;
    if (from_text) {
      canonical = server::canonical_without_sig(line);
    } else {
      const corvane::Json parsed = corvane::Json::parse(line, nullptr, false);
      if (!parsed.is_discarded()) canonical = server::canonical_of_received(parsed, line);
    }
    std::cout << (canonical ? *canonical : std::string("ERROR")) << '\n';
  }
  return 0;
}
