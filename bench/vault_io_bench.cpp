// Saving and loading vaults of 1,000 to 100,000 entries, each beside its floor:
//   save: a bare write + fsync + rename + directory fsync of the same number of bytes;
//   load: a bare AES-GCM decrypt plus a parse of the same payload, by the JSON library's own
//         parser and by the fast parser alone (no tree of values built).
// Each load and floor runs once untimed first: at 100,000 entries a timed run is a single load, and
// the first load in the process pays for first touching every page of its tree, so whichever of a
// load and its floor ran first was charged for the other's memory as well.
// Files go to a scratch folder (bench/scratch_dir.hpp) that is removed afterwards.
#include <cstdio>
#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>
#include <simdjson.h>

#include "bench/ratio_reporter.hpp"
#include "bench/sample_vault.hpp"
#include "bench/scratch_dir.hpp"
#include "corvane/vault/file_ops.hpp"
#include "corvane/vault/vault_document.hpp"
#include "corvane/vault/vault_format.hpp"
#include "corvane/vault/vaultio.hpp"

namespace {

namespace fs = std::filesystem;
using corvane::Bytes;
using corvane::Json;

const Bytes KEY(corvane::KEY_SIZE, 0x5a);

using bench::vault_of;

struct Fixture {
  bench::ScratchDir scratch;
  fs::path dir = scratch.path();
  corvane::SystemClock clock;
  corvane::VaultIO io{corvane::VaultFiles::in(dir), clock, {}};
};

void BM_Save(benchmark::State& state) {
  Fixture fixture;
  Json document = vault_of(state.range(0));
  // The program saves through one VaultIO for its whole run, so its buffers are grown once; the
  // first save's growing is left out of the figure.
  fixture.io.save_vault(document, KEY);
  for (auto _ : state) fixture.io.save_vault(document, KEY);
  state.SetBytesProcessed(state.iterations() *
                          static_cast<std::int64_t>(fs::file_size(fixture.io.files().vault_file)));
}

void BM_SaveFloor(benchmark::State& state) {
  Fixture fixture;
  const Bytes image = corvane::_wrap_v2(vault_of(state.range(0)), KEY);
  const fs::path target = fixture.dir / "floor.enc";
  const fs::path tmp = fixture.dir / "floor.enc.tmp";
  for (auto _ : state) {
    corvane::write_file_synced(tmp, image, 0600);
    fs::rename(tmp, target);
    corvane::fsync_directory(fixture.dir);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(image.size()));
}

void BM_Load(benchmark::State& state) {
  Fixture fixture;
  Json document = vault_of(state.range(0));
  fixture.io.save_vault(document, KEY);
  const auto load = [&] { benchmark::DoNotOptimize(fixture.io.load_vault(KEY, true)); };
  load();  // untimed warm-up, see above
  for (auto _ : state) load();
}

// The payload and the bytes of the sealed image it is decrypted from.
struct SealedPayload {
  Bytes image;
  corvane::ByteView nonce;
  corvane::ByteView sealed;

  explicit SealedPayload(std::int64_t entries) : image(corvane::_wrap_v2(vault_of(entries), KEY)) {
    const std::size_t header = (std::size_t{image[6]} << 8) | image[7];
    nonce = corvane::ByteView(image.data() + 8 + header, corvane::NONCE_SIZE);
    sealed = corvane::ByteView(image.data() + 20 + header, image.size() - 20 - header);
  }
  corvane::SecureBytes decrypt() const {
    return corvane::decrypt_aes_gcm(KEY, nonce, sealed, corvane::MAGIC_V2,
                                    simdjson::SIMDJSON_PADDING);
  }
};

void BM_LoadFloor(benchmark::State& state) {
  const SealedPayload payload(state.range(0));
  const auto load = [&] {
    const corvane::SecureBytes plaintext = payload.decrypt();
    benchmark::DoNotOptimize(Json::parse(plaintext.begin(), plaintext.end()));
  };
  load();  // untimed warm-up, see above
  for (auto _ : state) load();
}

void BM_LoadFastParseFloor(benchmark::State& state) {
  const SealedPayload payload(state.range(0));
  simdjson::dom::parser parser;
  const auto load = [&] {
    const corvane::SecureBytes plaintext = payload.decrypt();
    simdjson::dom::element root;
    if (parser.parse(plaintext.data(), plaintext.size(), false).get(root) != simdjson::SUCCESS) {
      state.SkipWithError("the fast parser refused the payload");
    }
    benchmark::DoNotOptimize(root);
  };
  load();  // untimed warm-up, see above
  for (auto _ : state) load();
}

constexpr std::int64_t SIZES[] = {1'000, 10'000, 100'000};

void sizes(benchmark::internal::Benchmark* b) {
  for (const std::int64_t n : SIZES) b->Arg(n);
  b->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(BM_Save)->Apply(sizes);
BENCHMARK(BM_SaveFloor)->Apply(sizes);
BENCHMARK(BM_Load)->Apply(sizes);
BENCHMARK(BM_LoadFloor)->Apply(sizes);
BENCHMARK(BM_LoadFastParseFloor)->Apply(sizes);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  std::vector<bench_support::RatioTarget> targets;
  for (const std::int64_t n : SIZES) {
    const std::string size = std::to_string(n);
    const bool judged = n >= 10'000;
    const std::optional<double> save_target = judged ? std::optional(2.0) : std::nullopt;
    const std::optional<double> load_target = judged ? std::optional(1.5) : std::nullopt;
    targets.push_back({"save at " + size + " entries", "BM_Save/" + size + "/real_time",
                       "BM_SaveFloor/" + size + "/real_time", save_target});
    targets.push_back({"load at " + size + " entries", "BM_Load/" + size + "/real_time",
                       "BM_LoadFloor/" + size + "/real_time", load_target});
    targets.push_back({"load at " + size + " vs fast parse", "BM_Load/" + size + "/real_time",
                       "BM_LoadFastParseFloor/" + size + "/real_time", std::nullopt});
  }
  bench_support::RatioReporter reporter(std::move(targets));
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
