// A waiting mutate_vault round trip from another thread (hand-over, apply, save, release) on a
// vault of 10,000 entries, beside the bare save_vault of the same document in the same run.
#include <filesystem>
#include <thread>

#include <benchmark/benchmark.h>

#include "bench/ratio_reporter.hpp"
#include "bench/scratch_dir.hpp"
#include "corvane/vault/vault_document.hpp"
#include "server/engine/engine.hpp"
#include "support/memory_credential_store.hpp"

namespace {

namespace fs = std::filesystem;
using corvane::Json;

// The loop index makes each domain and username distinct, so no upsert repeats an earlier login;
// at 10,000 entries the largest product is 9,999 * 7919 = 79,182,081, which fits an int.
Json vault_of(int entries) {
  Json document = corvane::new_empty_document(1'700'000'000);
  for (int i = 0; i < entries; ++i) {
    corvane::upsert_entry(document, "site" + std::to_string(i) + ".example.com",
                          "user" + std::to_string(i) + "@mail.example",
                          "pw-" + std::to_string(i * 7919));
  }
  return document;
}

struct Fixture {
  bench::ScratchDir scratch;
  fs::path dir = scratch.path();
  corvane::SystemClock clock;
  test_support::MemoryCredentialStore store;
  // Built from dir and clock, and dir from scratch, so these members must stay declared in this
  // order.
  corvane::VaultIO io{corvane::VaultFiles::in(dir), clock, {}};

  Fixture() { corvane::save_new_install(store, corvane::SecureBytes(32, 7)); }
};

void BM_MutateRoundTrip(benchmark::State& state) {
  Fixture fixture;
  // Declared after the fixture, so it is destroyed before the store, clock and io it was given.
  server::Engine engine(server::EngineConfig{fixture.store, fixture.clock, fixture.io, 0});
  engine.replace_vault(vault_of(static_cast<int>(state.range(0))));
  std::thread loop([&] { engine.start_ws_loop(); });
  while (engine.listening_port() == 0) std::this_thread::yield();
  std::int64_t counter = 0;
  for (auto _ : state) {
    engine.mutate_vault(
        "bench",
        [&](Json& vault) {
          // A new number each pass, so no iteration saves the same document as the one before.
          vault["counter"] = ++counter;
          return true;
        },
        true, 10.0);
  }
  // Must come before the join, which blocks until start_ws_loop returns on the other thread.
  engine.on_app_close();
  loop.join();
}

void BM_SaveVault(benchmark::State& state) {
  Fixture fixture;
  Json document = vault_of(static_cast<int>(state.range(0)));
  const corvane::SecureBytes key(32, 7);
  for (auto _ : state) fixture.io.save_vault(document, key);
}

// Arg and UseRealTime add "/10000" and "/real_time" to the name; the reporter looks up that full
// name and prints no ratio if it differs.
BENCHMARK(BM_MutateRoundTrip)->Arg(10'000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SaveVault)->Arg(10'000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // For example, 12 ms against 10 ms prints 1.20x and "met"; a miss is only printed, and the exit
  // code stays 0.
  bench_support::RatioReporter reporter(
      {{"waiting mutate_vault at 10000", "BM_MutateRoundTrip/10000/real_time",
        "BM_SaveVault/10000/real_time", 1.2}});
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
