// Saves a vault again and again through the engine's own change path, for tests that crash it or
// make its disk fail. The engine runs without its loop, so each change is applied and saved at
// once on this thread.
//   vault_saver DIR KEYHEX COUNT
// Loads DIR/vault.enc strictly (a missing file is an empty vault), prints "ready", then COUNT
// times sets the document's "version" to the next number and prints "ack N" once the change is
// saved, or "failed N" followed by "memory M" (the version the live document holds) when the
// engine reported {"evt": "vault_save", "status": "failed"}. Exits 0, or 3 after a failed save.
#include <cstdio>
#include <iostream>
#include <string>

#include "corvane/crypto/crypto.hpp"
#include "corvane/crypto/secrets_record.hpp"
#include "server/engine/engine.hpp"
#include "support/memory_credential_store.hpp"

namespace {

void say(const std::string& line) {
  std::fputs((line + "\n").c_str(), stdout);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: vault_saver DIR KEYHEX COUNT\n";
    return 2;
  }
  const auto key = corvane::from_hex(argv[2]);
  if (!key) return 2;
  const int count = std::stoi(argv[3]);

  test_support::MemoryCredentialStore store;
  corvane::save_new_install(store, *key);
  const corvane::SystemClock clock;
  corvane::VaultIO vault_io(corvane::VaultFiles::in(argv[1]), clock, {});
  server::Engine engine(server::EngineConfig{
      .credential_store = store,
      .clock = clock,
      .vault_io = vault_io,
      .port = 0,
      .env = [](const std::string&) { return std::optional<std::string>(); },
      .process_starter = [](const std::vector<std::string>&) {},
  });
  bool save_failed = false;
  engine.set_notify_hook([&](const corvane::Json& event) {
    if (event.value("evt", "") == "vault_save" && event.value("status", "") == "failed") {
      save_failed = true;
    }
  });
  const auto version_in_memory = [&engine] {
    return engine.read_vault(
        [](const corvane::Json* document) { return document->value("version", 0LL); });
  };
  engine.replace_vault(vault_io.load_vault(*key, /*strict=*/true));
  long long version = version_in_memory();
  say("ready");
  for (int i = 0; i < count; ++i) {
    const long long next = ++version;
    engine.mutate_vault("bump version", [next](corvane::Json& vault) {
      vault["version"] = next;
      return true;
    });
    if (save_failed) {
      say("failed " + std::to_string(next));
      say("memory " + std::to_string(version_in_memory()));
      return 3;
    }
    say("ack " + std::to_string(next));
  }
  return 0;
}
