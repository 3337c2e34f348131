// Loads or saves a vault file with the real vault I/O, for tests that check the file against an
// independent AES-GCM implementation.
//   vault_file_cli load DIR KEYHEX   prints the loaded document in the payload form (strict load)
//   vault_file_cli save DIR KEYHEX   saves the document read from standard input, prints it
#include <iostream>
#include <string>

#include "corvane/vault/vaultio.hpp"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: vault_file_cli load|save DIR KEYHEX\n";
    return 2;
  }
  const std::string command = argv[1];
  const corvane::SystemClock clock;
  corvane::VaultIO io(corvane::VaultFiles::in(argv[2]), clock,
                      corvane::LegacyVaultSources{argv[0], {}, std::nullopt});
  const std::optional<corvane::SecureBytes> key = corvane::from_hex(argv[3]);
  if (!key) {
    std::cerr << "KEYHEX is not hexadecimal\n";
    return 2;
  }
  try {
    corvane::Json document;
    if (command == "load") {
      document = io.load_vault(*key, true);
    } else if (command == "save") {
      document = corvane::Json::parse(std::cin);
      io.save_vault(document, *key);
    } else {
      std::cerr << "unknown command " << command << '\n';
      return 2;
    }
    std::cout << corvane::to_json_text(document, corvane::PAYLOAD_FORM);
    return 0;
  } catch (const std::exception& error) {
    std::cerr << error.what() << '\n';
    return 1;
  }
}
