// Site identity and recovery phrase figures, each beside its floor in the same run:
//   etld1 of a URL beside a bare libpsl registrable-domain call on the same hosts, with the same
//   built-in list;
//   mnemonic_to_vault_key beside one bare PBKDF2-HMAC-SHA512 of 2048 rounds.
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <libpsl.h>
#include <openssl/evp.h>

#include "bench/ratio_reporter.hpp"
#include "corvane/crypto/seed.hpp"
#include "corvane/sites/domain.hpp"

namespace {

const std::vector<std::string> HOSTS = {
    "www.example.com",     "mail.google.com", "a.b.example.co.uk",         "alice.github.io",
    "shop.example.com.au", "news.bbc.co.uk",  "login.microsoftonline.com", "x.y.z.example.org"};

void BM_Etld1(benchmark::State& state) {
  corvane::etld1("warm-up.example.com");
  std::vector<std::string> urls;
  for (const auto& host : HOSTS) urls.push_back("https://" + host + "/login?next=%2F");
  std::size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(corvane::etld1(urls[i++ % urls.size()]));
}

void BM_Etld1Floor(benchmark::State& state) {
  psl_ctx_t* psl = psl_load_file(CORVANE_PSL_AUTOMATON);
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(psl_registrable_domain(psl, HOSTS[i++ % HOSTS.size()].c_str()));
  }
  psl_free(psl);
}

const std::string PHRASE =
    "legal winner thank year wave sausage worth useful legal winner thank yellow";

void BM_VaultKey(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(corvane::mnemonic_to_vault_key(PHRASE));
}

void BM_VaultKeyFloor(benchmark::State& state) {
  unsigned char seed[64];
  for (auto _ : state) {
    PKCS5_PBKDF2_HMAC(PHRASE.data(), static_cast<int>(PHRASE.size()),
                      reinterpret_cast<const unsigned char*>("mnemonic"), 8, 2048, EVP_sha512(),
                      sizeof seed, seed);
    benchmark::DoNotOptimize(seed);
  }
}

BENCHMARK(BM_Etld1);
BENCHMARK(BM_Etld1Floor);
BENCHMARK(BM_VaultKey)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_VaultKeyFloor)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // For etld1 the floor is the faster one: lookups per second of etld1 / of libpsl >= 0.8
  // means time(etld1) / time(libpsl) <= 1.25.
  bench_support::RatioReporter reporter({
      {"etld1 time per lookup", "BM_Etld1", "BM_Etld1Floor", 1.25},
      {"vault key derivation", "BM_VaultKey", "BM_VaultKeyFloor", 1.1},
  });
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
