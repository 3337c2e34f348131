#pragma once

#include <chrono>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "corvane/vault/vault_document.hpp"
#include "corvane/vault/vaultio.hpp"
#include "server/engine/engine.hpp"
#include "server/engine/engine_loop.hpp"
#include "support/engine_test_peer.hpp"
#include "support/manual_clock.hpp"
#include "support/memory_credential_store.hpp"
#include "support/temp_dir.hpp"

namespace test_support {

// Collects what an engine reports: events from the hook and log lines, safe to read from the
// test thread while the engine thread writes.
class EngineRecorder {
 public:
  void on_event(const corvane::Json& event) {
    const std::lock_guard lock(mutex_);
    events_.push_back(event);
  }
  void on_log(const std::string& line) {
    const std::lock_guard lock(mutex_);
    log_.push_back(line);
  }
  std::vector<corvane::Json> events() const {
    const std::lock_guard lock(mutex_);
    return events_;
  }
  std::vector<std::string> log() const {
    const std::lock_guard lock(mutex_);
    return log_;
  }
  std::size_t log_lines_containing(const std::string& text) const {
    std::size_t count = 0;
    for (const auto& line : log()) count += line.find(text) != std::string::npos ? 1 : 0;
    return count;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<corvane::Json> events_;
  std::vector<std::string> log_;
};

// An engine over real files in a temporary directory, an in-memory credential store holding a
// vault key, a manual clock and a chosen environment; port 0 unless a test needs another.
using Environment = std::map<std::string, std::string>;

struct EngineHarness {
  explicit EngineHarness(Environment environment = Environment{{"TALVANE_DEV_LOGGING", "1"}},
                         unsigned short port = 0)
      : env(std::move(environment)) {
    corvane::save_new_install(store, corvane::SecureBytes(32, 0x3c));
    engine = std::make_unique<server::Engine>(
        server::EngineConfig{store,
                             clock,
                             vault_io,
                             port,
                             fast_intervals(),
                             [this](const std::string& name) -> std::optional<std::string> {
                               const auto it = env.find(name);
                               return it == env.end() ? std::nullopt : std::optional(it->second);
                             },
                             [this](const std::string& line) { recorder.on_log(line); },
                             {}});
    engine->set_notify_hook([this](const corvane::Json& event) { recorder.on_event(event); });
  }

  static server::EngineIntervals fast_intervals() {
    server::EngineIntervals intervals;
    intervals.shutdown_close_timeout = std::chrono::milliseconds(200);
    return intervals;
  }

  void load_empty_vault() { engine->replace_vault(corvane::new_empty_document(1'700'000'000)); }

  TempDir temp;
  ManualClock clock;
  MemoryCredentialStore store;
  corvane::VaultIO vault_io{corvane::VaultFiles::in(temp / "data"), clock, {}};
  Environment env;
  EngineRecorder recorder;
  std::unique_ptr<server::Engine> engine;
};

// A copy of the engine's live vault document; nullopt while none is loaded.
inline std::optional<corvane::Json> vault_copy(const server::Engine& engine) {
  return engine.read_vault([](const corvane::Json* document) {
    return document ? std::optional(*document) : std::nullopt;
  });
}

// Runs start_ws_loop on a thread of its own and stops it when the test ends.
class EngineThread {
 public:
  explicit EngineThread(server::Engine& engine)
      : engine_(engine), thread_([&] { engine_.start_ws_loop(); }) {
    wait_for([this] {
      const auto loop = server::EngineTestPeer::loop(engine_);
      return loop && !loop->closed;
    });
  }
  ~EngineThread() { stop(); }

  // Polls for readiness (not a time rule): up to a minute, which a loaded machine meets.
  template <class Condition>
  static bool wait_for(Condition condition) {
    for (int i = 0; i < 6000; ++i) {
      if (condition()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return condition();
  }
  bool wait_until_listening() {
    return wait_for([this] { return engine_.listening_port() != 0; });
  }
  void stop() {
    if (!thread_.joinable()) return;
    engine_.on_app_close();
    thread_.join();
  }

 private:
  server::Engine& engine_;
  std::thread thread_;
};

}  // namespace test_support
