#pragma once

#include <filesystem>
#include <memory>

#include "corvane/clock.hpp"
#include "corvane/credential_store.hpp"
#include "corvane/vaultio.hpp"
#include "server/engine.hpp"
#include "ui_qt/thread_result.hpp"

namespace desktop {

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

// Owns the engine and what it runs on (credential store, clock, vault file), and prepares the
// engine's vault once per process.
class EngineHost {
 public:
  explicit EngineHost(EngineHostOptions options);
  // This user's credential store, the system clock and the vault file in the data directory.
  static std::unique_ptr<EngineHost> for_this_system(const std::filesystem::path& program_path);

  server::Engine& engine() { return *engine_; }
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

  // Copies the vault file, still encrypted, to `destination`; false when there is none or the
  // copy failed.
  bool export_encrypted_copy(const std::filesystem::path& destination) {
    return vault_io_.export_encrypted_copy(destination);
  }

  // Setting up this device. Writes a fresh secrets record holding `vault_key` (new extension
  // token and signing key, no approved extensions) and makes it the engine's. Raises what the
  // credential store raises.
  void store_new_install(corvane::ByteView vault_key);

  // A new account's vault, after store_new_install and before the engine thread starts: a vault
  // file or backup that the new key cannot open is moved aside first (answered, to tell the
  // user); then the vault is loaded (a new empty one without a file, or on any load failure),
  // brought into shape, installed and saved. A failed save is left to the engine's next change.
  std::optional<std::filesystem::path> start_new_account_vault();

  // A restored vault, after store_new_install: keeps a copy of the vault file it replaces beside
  // it, then installs `document` in shape and saves it. Raises on failure; when keeping the copy
  // fails, nothing has changed.
  void install_restored_vault(corvane::Json document);

  // Deletes this device's secrets record (the vault file stays); never fails.
  void factory_reset();

  // Asks a running engine loop to stop; never fails.
  void eng_stop_ws_loop() noexcept;

 private:
  std::unique_ptr<corvane::CredentialStore> credential_store_;
  std::unique_ptr<corvane::Clock> clock_;
  corvane::ProcessStarter process_starter_;
  corvane::VaultIO vault_io_;
  std::unique_ptr<server::Engine> engine_;
  // Declared after what the prefetch reads, so that its thread is joined before they go.
  ThreadResult<corvane::Json> prefetched_vault_;
  bool engine_started_ = false;
};

}  // namespace desktop
