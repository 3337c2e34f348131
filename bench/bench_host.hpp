#pragma once

#include <filesystem>
#include <memory>

#include "corvane/crypto/secrets_record.hpp"
#include "support/memory_credential_store.hpp"
#include "ui_qt/core/hosting/engine_host.hpp"

namespace bench {

inline const corvane::SecureBytes BENCH_KEY(32, 0x5a);

// An engine host on a set-up device whose vault lives in `vault_dir`: the key in an in-memory
// credential store, the system clock, any free port, and no program ever started.
inline std::unique_ptr<desktop::EngineHost> bench_host(const std::filesystem::path& vault_dir) {
  auto store = std::make_unique<test_support::MemoryCredentialStore>();
  corvane::save_new_install(*store, BENCH_KEY);
  return std::make_unique<desktop::EngineHost>(desktop::EngineHostOptions{
      .credential_store = std::move(store),
      .clock = std::make_unique<corvane::SystemClock>(),
      .files = corvane::VaultFiles::in(vault_dir),
      .legacy_sources = {},
      .port = 0,
      .env = [](const std::string&) { return std::optional<std::string>(); },
      .process_starter = [](const std::vector<std::string>&) {},
  });
}

}  // namespace bench
