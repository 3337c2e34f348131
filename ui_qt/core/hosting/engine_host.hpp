#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>

#include "corvane/platform/clock.hpp"
#include "corvane/platform/credential_store.hpp"
#include "corvane/vault/vaultio.hpp"
#include "server/engine/engine.hpp"
#include "ui_qt/core/hosting/named_thread.hpp"
#include "ui_qt/core/hosting/thread_result.hpp"

namespace desktop {

class NotifyBridge;

// What the desktop application hands its engine; the system's own parts by default.
struct EngineHostOptions {
  std::unique_ptr<corvane::CredentialStore> credential_store;
  std::unique_ptr<corvane::Clock> clock;
  corvane::VaultFiles files;
  corvane::LegacyVaultSources legacy_sources;
  unsigned short port = server::PORT;
  corvane::EnvLookup env = corvane::process_env;
  corvane::ProcessStarter process_starter = corvane::start_detached_process;
};

// Owns the engine and what it runs on (credential store, clock, vault file), prepares the
// engine's vault once per process, and runs the engine's loop on a thread of its own until the
// one way the engine stops, stop_engine (also at the host's end).
class EngineHost {
 public:
  // How long stopping waits for the loop's thread; one that has not ended by then is abandoned.
  static constexpr std::chrono::milliseconds ENGINE_JOIN_LIMIT{2000};

  explicit EngineHost(EngineHostOptions options);
  ~EngineHost();
  EngineHost(const EngineHost&) = delete;
  EngineHost& operator=(const EngineHost&) = delete;
  // This user's credential store, the system clock and the vault file in the data directory.
  static std::unique_ptr<EngineHost> for_this_system(const std::filesystem::path& program_path);

  server::Engine& engine() { return *engine_; }
  // The folder that holds the vault file; one running copy per folder.
  std::filesystem::path data_folder() const { return vault_io_.files().vault_file.parent_path(); }
  // How this host starts programs (the browser); the engine's launcher uses the same.
  const corvane::ProcessStarter& process_starter() const { return process_starter_; }

  // Starts reading the vault file with the stored key on a worker thread, so that decrypting and
  // parsing it overlap with building the window; ensure_engine_started takes the result. Call
  // before ensure_engine_started, at most once.
  void prefetch_vault();

  // On the first call only: with a vault key in the secrets record and no vault in the engine,
  // loads the vault file strictly and brings it into shape. A VaultLoadError (the file exists
  // but the stored key opens neither it nor its backup) reaches the caller; any other failure
  // leaves the engine without a vault document. Never starts the engine thread.
  void ensure_engine_started();

  // Copies the vault file, still encrypted, to `destination`; raises VaultExportError, which
  // says why not.
  void export_encrypted_copy(const std::filesystem::path& destination) {
    vault_io_.export_encrypted_copy(destination);
  }

  // A new account on this device, before the engine thread starts. First what could leave the
  // key and the vault out of step: a vault file or backup that the new key cannot open is moved
  // aside (answered, to tell the user) and the vault's folder must be writable. Then a fresh
  // secrets record holding `vault_key` (new extension token and signing key, no approved
  // extensions) is stored and made the engine's, and the vault is loaded (a new empty one without
  // a file, or on any load failure), brought into shape, installed and saved; a failed save is
  // left to the engine's next change. Raises what the credential store and the checks raise;
  // a failure after the record was stored puts the previous record back.
  std::optional<std::filesystem::path> create_account(corvane::ByteView vault_key);

  // A restored vault and its key, also while the engine runs: keeps a copy of the vault file it
  // replaces beside it and checks that the folder can be written, then stores a fresh secrets
  // record for `vault_key` and installs the record and `document` (in shape) in one step,
  // saving it. Raises on failure: before the record is stored nothing has changed; after, the
  // previous record, secrets and vault are put back.
  void restore_account(corvane::ByteView vault_key, corvane::Json document);

  // Deletes this device's secrets record (the vault file stays); never fails.
  void factory_reset();

  // The engine's events go to `notify` until the engine stops.
  void send_events_to(NotifyBridge& notify);
  // Starts the engine's loop on its thread ("Talvane-WS"); a live loop is not started twice.
  void start_engine_loop();
  // Stops the engine for good: its events go nowhere from now on, its loop is asked to stop and
  // its thread is waited for, at most ENGINE_JOIN_LIMIT. Later calls do nothing; never fails.
  void stop_engine() noexcept;
  // Whether the loop's thread still runs (also after a stop that gave up waiting for it).
  bool engine_loop_alive() const { return loop_thread_ && loop_thread_->alive(); }

  // Asks a running engine loop to stop; never fails.
  void eng_stop_ws_loop() noexcept;

 private:
  // Stores a fresh record for `vault_key` and runs `install`; when `install` fails, the record
  // that was there before is put back and the failure passes on.
  void store_record_then(corvane::ByteView vault_key, const std::function<void()>& install);

  std::unique_ptr<corvane::CredentialStore> credential_store_;
  std::unique_ptr<corvane::Clock> clock_;
  corvane::ProcessStarter process_starter_;
  corvane::VaultIO vault_io_;
  std::unique_ptr<server::Engine> engine_;
  // Declared after what the prefetch reads, so that its thread is joined before they go.
  ThreadResult<corvane::Json> prefetched_vault_;
  bool engine_started_ = false;
  // Declared after the engine, so that an abandoned loop thread is let go before the engine.
  std::unique_ptr<NamedThread> loop_thread_;
  bool engine_stopped_ = false;
};

}  // namespace desktop
