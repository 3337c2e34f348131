// Restoring an exported vault of 10,000 entries on a device, as the restore flow does it once its
// dialogs are answered: read the file, check the phrase, derive the key, decrypt, write the new
// secrets record, install the vault and save it. Beside it, in the same run, the sum of its
// floors: PBKDF2-HMAC-SHA512 of the phrase (2048 rounds), AES-GCM decryption, parsing, and one
// bare save (serialise, encrypt, write, sync, rename). Target: at most 1.5x.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "bench/ratio_reporter.hpp"
#include "bench/sample_vault.hpp"
#include "bench/scratch_dir.hpp"
#include "corvane/crypto/seed.hpp"
#include "corvane/vault/file_ops.hpp"
#include "corvane/vault/vault_format.hpp"
#include "support/memory_credential_store.hpp"
#include "support/phrases.hpp"
#include "ui_qt/core/hosting/engine_host.hpp"

namespace {

namespace fs = std::filesystem;
using corvane::Json;

constexpr std::int64_t ENTRIES = 10'000;
const std::string& PHRASE = test_support::PHRASE_12;

// An exported vault file of ENTRIES logins, locked with the key of PHRASE.
struct Export {
  bench::ScratchDir scratch;
  fs::path file = scratch.path() / "exported.enc";
  Export() {
    corvane::write_file_synced(
        file, corvane::_wrap_v2(bench::vault_of(ENTRIES), corvane::mnemonic_to_vault_key(PHRASE)),
        0600);
  }
};

void remove_kept_copies(const fs::path& folder) {
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().filename().string().starts_with("vault.enc.replaced-")) fs::remove(entry);
  }
}

void BM_Restore(benchmark::State& state) {
  const Export exported;
  bench::ScratchDir device;
  auto store = std::make_unique<test_support::MemoryCredentialStore>();
  desktop::EngineHost host(desktop::EngineHostOptions{
      .credential_store = std::move(store),
      .clock = std::make_unique<corvane::SystemClock>(),
      .files = corvane::VaultFiles::in(device.path()),
      .legacy_sources = {},
      .port = 0,
      .env = [](const std::string&) { return std::optional<std::string>(); },
      .process_starter = [](const std::vector<std::string>&) {},
  });
  for (auto _ : state) {
    corvane::Bytes image = corvane::read_file(exported.file);
    const corvane::SecureString phrase = corvane::normalize_and_check(PHRASE);
    const corvane::SecureBytes key = corvane::mnemonic_to_vault_key(phrase);
    Json document = corvane::_unwrap_any(image, key);
    host.restore_account(key, std::move(document));
    state.PauseTiming();
    remove_kept_copies(device.path());  // one per restore, or names would pile up
    state.ResumeTiming();
  }
}

void BM_RestoreFloor(benchmark::State& state) {
  const Export exported;
  const bench::ScratchDir device;
  const corvane::Bytes image = corvane::read_file(exported.file);
  const corvane::SecureBytes key = corvane::mnemonic_to_vault_key(PHRASE);
  const std::size_t header = (std::size_t{image[6]} << 8) | image[7];
  const corvane::ByteView nonce(image.data() + 8 + header, corvane::NONCE_SIZE);
  const corvane::ByteView sealed(image.data() + 20 + header, image.size() - 20 - header);
  const fs::path target = device.path() / "vault.enc";
  const fs::path tmp = device.path() / "vault.enc.tmp";
  for (auto _ : state) {
    benchmark::DoNotOptimize(corvane::bip39_seed(PHRASE));
    const corvane::SecureBytes plaintext =
        corvane::decrypt_aes_gcm(key, nonce, sealed, corvane::MAGIC_V2);
    const Json document = Json::parse(plaintext.begin(), plaintext.end());
    corvane::write_file_synced(tmp, corvane::_wrap_v2(document, key), 0600);
    fs::rename(tmp, target);
    corvane::fsync_directory(device.path());
  }
}

BENCHMARK(BM_Restore)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RestoreFloor)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  bench_support::RatioReporter reporter(
      {{"restore of 10000 entries", "BM_Restore/real_time", "BM_RestoreFloor/real_time", 1.5}});
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
