// Hosts a real engine for tests that speak to it from outside the process: a vault in the
// directory given, an in-memory credential store holding a fresh install, the port given (0 for
// any), the process environment, a process starter that only reports. Prints "port N" and
// "clock T" (the engine's Unix time) once listening, then every engine event as "event {json}"
// and every program the engine would start as "start [arguments]", and answers one command per
// line of standard input with one "ok ..." line:
//   advance S        moves the engine's clock (wall and monotonic) by S seconds
//   pairing VALUE    enable_pairing_mode(VALUE as JSON)
//   secrets          the stored secrets record as it is in the credential store
//   blob             the pairing blob
//   consent N ANSWER answer_pair_consent(N, ANSWER == "allow")
//   vault JSON       replaces the vault document
//   dump             the vault document
//   trigger DOMAIN   trigger_login(DOMAIN)
//   review_done FP   capture_review_done(FP)
//   hold_store       the credential store holds every write from now on, as a slow store would
//   release_store    the held writes go through
// Stops when standard input closes and exits 0.
//   engine_host DIR PORT [--ping-ms N] [--pong-ms N] [--idle-check-ms N] [--launcher-wait-ms N]
#include <cmath>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>

#include "corvane/crypto/secrets_record.hpp"
#include "server/engine/engine.hpp"
#include "support/manual_clock.hpp"
#include "support/memory_credential_store.hpp"

namespace {

std::mutex output_mutex;

void print_line(const std::string& line) {
  const std::lock_guard lock(output_mutex);
  std::cout << line << std::endl;
}

bool parse_intervals(int argc, char** argv, server::EngineIntervals& intervals) {
  for (int i = 3; i + 1 < argc; i += 2) {
    const std::string flag = argv[i];
    const std::chrono::milliseconds value(std::stoi(argv[i + 1]));
    if (flag == "--ping-ms") {
      intervals.ping_interval = value;
    } else if (flag == "--pong-ms") {
      intervals.pong_timeout = value;
    } else if (flag == "--idle-check-ms") {
      intervals.idle_check_interval = value;
    } else if (flag == "--launcher-wait-ms") {
      intervals.launcher_wait = value;
    } else {
      return false;
    }
  }
  return argc % 2 == 1;
}

std::string run_command(const std::string& line, server::Engine& engine,
                        test_support::ManualClock& clock,
                        test_support::MemoryCredentialStore& store) {
  const std::size_t blank = line.find(' ');
  const std::string command = line.substr(0, blank);
  const std::string argument = blank == std::string::npos ? "" : line.substr(blank + 1);
  if (command == "advance") {
    clock.advance(std::stod(argument));
    return "ok";
  }
  if (command == "pairing") {
    engine.enable_pairing_mode(corvane::Json::parse(argument));
    return "ok";
  }
  if (command == "secrets") {
    const auto read = store.read(corvane::SERVICE, corvane::ACCOUNT);
    return "ok " + std::string(read.secret.begin(), read.secret.end());
  }
  if (command == "blob") return "ok " + engine.pairing_blob_b64url();
  if (command == "consent") {
    const std::size_t space = argument.find(' ');
    engine.answer_pair_consent(std::stoull(argument.substr(0, space)),
                               space != std::string::npos && argument.substr(space + 1) == "allow");
    return "ok";
  }
  if (command == "hold_store") {
    store.hold_writes();
    return "ok";
  }
  if (command == "release_store") {
    store.release_writes();
    return "ok";
  }
  if (command == "trigger") return engine.trigger_login(argument) ? "ok true" : "ok false";
  if (command == "review_done") {
    engine.capture_review_done(argument);
    return "ok";
  }
  if (command == "vault") {
    engine.replace_vault(corvane::Json::parse(argument));
    return "ok";
  }
  if (command == "dump") {
    return "ok " + engine.read_vault([](const corvane::Json* document) {
      return document ? corvane::to_json_text(*document, corvane::PAYLOAD_FORM)
                      : std::string("null");
    });
  }
  return "unknown command";
}

}  // namespace

int main(int argc, char** argv) {
  server::EngineIntervals intervals;
  if (argc < 3 || !parse_intervals(argc, argv, intervals)) {
    std::cerr << "usage: engine_host DIR PORT [--ping-ms N] [--pong-ms N] [--idle-check-ms N]\n";
    return 2;
  }
  test_support::MemoryCredentialStore store;
  corvane::save_new_install(store, corvane::SecureBytes(32, 0x42));
  test_support::ManualClock clock(std::floor(corvane::SystemClock().time()));
  corvane::VaultIO vault_io(corvane::VaultFiles::in(argv[1]), clock, {});
  server::EngineConfig config{store, clock, vault_io,
                              static_cast<unsigned short>(std::stoi(argv[2])), intervals};
  config.process_starter = [](const std::vector<std::string>& arguments) {
    print_line("start " + corvane::to_json_text(corvane::Json(arguments), corvane::PAYLOAD_FORM));
  };
  server::Engine engine(std::move(config));
  engine.set_notify_hook([](const corvane::Json& event) {
    print_line("event " + corvane::to_json_text(event, corvane::PAYLOAD_FORM));
  });
  engine.replace_vault(vault_io.load_vault(*engine.secrets()->vault_key));
  std::thread loop([&] { engine.start_ws_loop(); });
  while (engine.listening_port() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  print_line("port " + std::to_string(engine.listening_port()));
  print_line("clock " + std::to_string(static_cast<long long>(clock.time())));
  for (std::string line; std::getline(std::cin, line);) {
    print_line(run_command(line, engine, clock, store));
  }
  engine.on_app_close();
  loop.join();
  return 0;
}
