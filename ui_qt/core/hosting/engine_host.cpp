#include "ui_qt/core/hosting/engine_host.hpp"

#include <algorithm>
#include <limits>
#include <utility>

#include "corvane/crypto/secrets_record.hpp"
#include "corvane/platform/app_dir.hpp"
#include "corvane/sites/domain.hpp"
#include "corvane/vault/vault_document.hpp"
#include "server/vault/vault_settings.hpp"
#include "ui_qt/core/hosting/notify_bridge.hpp"
#include "ui_qt/core/hosting/thread_heap.hpp"

namespace desktop {

EngineHost::EngineHost(EngineHostOptions options)
    : credential_store_(std::move(options.credential_store)),
      clock_(std::move(options.clock)),
      process_starter_(std::move(options.process_starter)),
      vault_io_(std::move(options.files), *clock_, std::move(options.legacy_sources)) {
  engine_ = std::make_unique<server::Engine>(server::EngineConfig{
      .credential_store = *credential_store_,
      .clock = *clock_,
      .vault_io = vault_io_,
      .port = options.port,
      .env = std::move(options.env),
      .process_starter = process_starter_,
  });
}

std::unique_ptr<EngineHost> EngineHost::for_this_system(const std::filesystem::path& program_path) {
  return std::make_unique<EngineHost>(EngineHostOptions{
      .credential_store = corvane::make_system_credential_store(),
      .clock = std::make_unique<corvane::SystemClock>(),
      .files = corvane::VaultFiles::in(corvane::app_dir()),
      .legacy_sources = corvane::LegacyVaultSources::for_process(program_path),
  });
}

namespace {

// About the heap that the document of a vault file takes once parsed, with the Vault list's rows
// that are made from it on the same heap: a node of the document takes several times the bytes
// of the text it was read from.
std::size_t document_heap_bytes(const std::filesystem::path& vault_file) {
  constexpr std::uintmax_t HEAP_BYTES_PER_FILE_BYTE = 8;
  std::error_code unknown_size;
  const std::uintmax_t file_bytes = std::filesystem::file_size(vault_file, unknown_size);
  if (unknown_size) return 0;
  constexpr std::uintmax_t MOST =
      std::numeric_limits<std::size_t>::max() / HEAP_BYTES_PER_FILE_BYTE;
  return static_cast<std::size_t>(std::min(file_bytes, MOST) * HEAP_BYTES_PER_FILE_BYTE);
}

}  // namespace

void EngineHost::prefetch_vault() {
  const std::shared_ptr<const corvane::Secrets> secrets = engine_->secrets();
  if (!secrets->vault_key) return;
  // The engine thread does not exist yet, so nothing else uses the vault file meanwhile. The
  // suffix list is read here too, beside the window's construction: the Vault list reduces every
  // stored domain with it before the window is shown.
  prefetched_vault_ = ThreadResult<corvane::Json>([this, secrets] {
    corvane::default_suffix_list();
    // A thread started after this one ends takes over its heap, so the Vault list's row helper
    // finds the room ready too.
    reserve_thread_heap(document_heap_bytes(vault_io_.files().vault_file));
    return vault_io_.load_vault(*secrets->vault_key, /*strict=*/true);
  });
}

void EngineHost::ensure_engine_started() {
  if (engine_started_) return;
  engine_started_ = true;
  ThreadResult<corvane::Json> prefetched = std::move(prefetched_vault_);
  const std::shared_ptr<const corvane::Secrets> secrets = engine_->secrets();
  if (!secrets->vault_key) return;
  try {
    engine_->load_vault_if_absent([&] {
      corvane::Json vault = prefetched.valid()
                                ? prefetched.take()
                                : vault_io_.load_vault(*secrets->vault_key, /*strict=*/true);
      server::_ensure_vault_shape(vault);
      return vault;
    });
  } catch (const corvane::VaultLoadError&) {
    throw;
  } catch (...) {
    // The window still opens; without a vault document nothing can be saved over the file.
  }
}

void EngineHost::store_record_then(corvane::ByteView vault_key,
                                   const std::function<void()>& install) {
  corvane::CredentialRead previous = credential_store_->read(corvane::SERVICE, corvane::ACCOUNT);
  if (previous.status == corvane::CredentialRead::Status::failed) {
    // Without the previous record it could not be put back after a failure.
    throw corvane::CredentialStoreError(corvane::SECRETS_READ_FAILED);
  }
  corvane::save_new_install(*credential_store_, vault_key);
  try {
    install();
  } catch (...) {
    try {
      if (previous.status == corvane::CredentialRead::Status::found) {
        credential_store_->write(corvane::SERVICE, corvane::ACCOUNT,
                                 std::string_view(previous.secret.data(), previous.secret.size()));
      } else {
        credential_store_->remove(corvane::SERVICE, corvane::ACCOUNT);
      }
    } catch (...) {
      // The store that just took a write refuses the next: the failure below says enough.
    }
    engine_->replace_secrets(corvane::load_or_init_secrets(*credential_store_));
    throw;
  }
}

std::optional<std::filesystem::path> EngineHost::create_account(corvane::ByteView vault_key) {
  std::optional<std::filesystem::path> set_aside = vault_io_.set_aside_unopenable(vault_key);
  vault_io_.check_writable();
  store_record_then(vault_key, [this] {
    engine_->replace_secrets(corvane::load_or_init_secrets(*credential_store_));
    const std::shared_ptr<const corvane::Secrets> secrets = engine_->secrets();
    if (!secrets->vault_key) throw corvane::CredentialStoreError(corvane::SECRETS_READ_FAILED);
    corvane::Json vault;
    try {
      vault = vault_io_.load_vault(*secrets->vault_key);
      server::_ensure_vault_shape(vault);
    } catch (const std::exception&) {
      vault = corvane::new_empty_document(corvane::unix_seconds(*clock_));
    }
    try {
      engine_->install_vault(std::move(vault));
    } catch (const corvane::VaultSaveError&) {
      // The vault is installed in memory; the engine's next change saves it.
    }
  });
  return set_aside;
}

void EngineHost::restore_account(corvane::ByteView vault_key, corvane::Json document) {
  server::_ensure_vault_shape(document);
  vault_io_.keep_copy_aside("replaced");
  vault_io_.check_writable();
  store_record_then(vault_key, [&] {
    engine_->install_account(corvane::load_or_init_secrets(*credential_store_),
                             std::move(document));
  });
}

void EngineHost::factory_reset() {
  corvane::factory_reset(*credential_store_);
}

EngineHost::~EngineHost() {
  stop_engine();
}

void EngineHost::send_events_to(NotifyBridge& notify) {
  engine_->set_notify_hook([&notify](const corvane::Json& evt) { notify.hook(evt); });
}

void EngineHost::start_engine_loop() {
  if (engine_stopped_ || engine_loop_alive()) return;
  server::Engine& engine = *engine_;
  loop_thread_ = std::make_unique<NamedThread>("Talvane-WS", [&engine] { engine.start_ws_loop(); });
}

void EngineHost::stop_engine() noexcept {
  if (std::exchange(engine_stopped_, true)) return;
  try {
    engine_->set_notify_hook([](const corvane::Json&) {});
    eng_stop_ws_loop();
    if (engine_loop_alive()) loop_thread_->join_for(ENGINE_JOIN_LIMIT);
  } catch (...) {
    // The process exits whether or not the engine stopped cleanly.
  }
}

void EngineHost::eng_stop_ws_loop() noexcept {
  try {
    engine_->on_app_close();
  } catch (...) {
    // Stopping is best effort: the process exits regardless.
  }
}

}  // namespace desktop
