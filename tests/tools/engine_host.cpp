// Hosts a real engine for tests that speak to it from outside the process: a vault in the
// directory given, an in-memory credential store holding a fresh install, the port given (0 for
// any). Prints "port N" once listening, stops when standard input closes, exits 0.
//   engine_host DIR PORT [PING_MS PONG_MS]
#include <iostream>
#include <string>
#include <thread>

#include "corvane/vault_document.hpp"
#include "server/engine.hpp"
#include "support/memory_credential_store.hpp"

int main(int argc, char** argv) {
  if (argc != 3 && argc != 5) {
    std::cerr << "usage: engine_host DIR PORT [PING_MS PONG_MS]\n";
    return 2;
  }
  test_support::MemoryCredentialStore store;
  corvane::save_new_install(store, corvane::SecureBytes(32, 0x42));
  const corvane::SystemClock clock;
  corvane::VaultIO vault_io(corvane::VaultFiles::in(argv[1]), clock, {});
  server::EngineIntervals intervals;
  if (argc == 5) {
    intervals.ping_interval = std::chrono::milliseconds(std::stoi(argv[3]));
    intervals.pong_timeout = std::chrono::milliseconds(std::stoi(argv[4]));
  }
  server::Engine engine(server::EngineConfig{
      store, clock, vault_io, static_cast<unsigned short>(std::stoi(argv[2])), intervals});
  {
    const std::lock_guard lock(engine.VAULT_LOCK);
    engine.VAULT = vault_io.load_vault(*engine.secrets()->vault_key);
  }
  std::thread loop([&] { engine.start_ws_loop(); });
  while (engine.listening_port() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  std::cout << "port " << engine.listening_port() << std::endl;
  for (std::string line; std::getline(std::cin, line);) {
  }
  engine.on_app_close();
  loop.join();
  return 0;
}
