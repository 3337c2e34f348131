// Loads or saves a vault file with the real vault I/O, for tests that check the file against an
// independent AES-GCM implementation.
//   vault_file_cli load DIR KEYHEX   prints the loaded document in the payload form (strict load)
//   vault_file_cli save DIR KEYHEX   saves the document read from standard input, prints it
#include <iostream>
#include <string>

#include "corvane/vaultio.hpp"

namespace {

corvane::Bytes key_from_hex(const std::string& hex) {
  corvane::Bytes key;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    key.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  }
  return key;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: vault_file_cli load|save DIR KEYHEX\n";
    return 2;
  }
  const std::string command = argv[1];
  const corvane::SystemClock clock;
  corvane::VaultIO io(corvane::VaultFiles::in(argv[2]), clock,
                      corvane::LegacyVaultSources{argv[0], {}, std::nullopt});
  const corvane::Bytes key = key_from_hex(argv[3]);
  try {
    corvane::Json document;
    if (command == "load") {
      document = io.load_vault(key, true);
    } else if (command == "save") {
      document = corvane::Json::parse(std::cin);
      io.save_vault(document, key);
    } else {
      std::cerr << "unknown command " << command << '\n';
      return 2;
    }
    std::cout << corvane::to_json_text(document, corvane::kPayloadForm);
    return 0;
  } catch (const std::exception& error) {
    std::cerr << error.what() << '\n';
    return 1;
  }
}
