#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSettings>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "corvane/crypto/secrets_record.hpp"
#include "corvane/vault/file_ops.hpp"
#include "corvane/vault/vault_format.hpp"
#include "support/manual_clock.hpp"
#include "support/memory_credential_store.hpp"
#include "support/temp_dir.hpp"
#include "ui_qt/core/hosting/engine_host.hpp"
#include "ui_qt/core/hosting/notify_bridge.hpp"

// The desktop's engine host on a device set up for a test, and Qt's event loop turned until a
// condition holds: what the desktop core's tests and the widget tests share.
namespace test_support {

// Processes Qt events until `done` holds or `limit_ms` of real time have passed.
inline bool process_events_until(const std::function<bool()>& done, int limit_ms = 60000) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > limit_ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // Deletions asked for with deleteLater wait for the event loop proper; run them here too.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  return true;
}

// Wipes the UI settings store so that each test starts from defaults.
inline void clear_ui_settings() {
  QSettings settings(QStringLiteral("Talvane"), QStringLiteral("TalvaneUI"));
  settings.clear();
  settings.sync();
}

// An engine host over a temporary vault directory and an in-memory credential store holding a
// set-up device; the engine listens on any free port and starts no program.
struct DesktopHarness {
  inline static const corvane::SecureBytes VAULT_KEY = corvane::SecureBytes(32, 0x5a);

  // `set_up`: the secrets record holds VAULT_KEY; otherwise the store is empty (a first run).
  explicit DesktopHarness(bool set_up = true) {
    auto memory_store = std::make_unique<MemoryCredentialStore>();
    store = memory_store.get();
    if (set_up) corvane::save_new_install(*store, VAULT_KEY);
    host = std::make_unique<desktop::EngineHost>(desktop::EngineHostOptions{
        .credential_store = std::move(memory_store),
        .clock = std::make_unique<ManualClock>(),
        .files = corvane::VaultFiles::in(directory.path()),
        .legacy_sources = {},
        .port = 0,
        .env = [](const std::string&) { return std::optional<std::string>(); },
        .process_starter =
            [started = started](const std::vector<std::string>& arguments) {
              started->push_back(arguments);
            },
    });
  }

  server::Engine& engine() { return host->engine(); }

  std::filesystem::path vault_file() const { return directory.path() / "vault.enc"; }
  // The vault file's document, opened with VAULT_KEY.
  corvane::Json vault_on_disk() const {
    return corvane::_unwrap_any(corvane::read_file(vault_file()), VAULT_KEY);
  }

  // Every command line the host was asked to start (the browser), in order; nothing is run.
  std::shared_ptr<std::vector<std::vector<std::string>>> started =
      std::make_shared<std::vector<std::vector<std::string>>>();
  TempDir directory;
  MemoryCredentialStore* store = nullptr;
  std::unique_ptr<desktop::EngineHost> host;
  desktop::NotifyBridge notify;
};

}  // namespace test_support
