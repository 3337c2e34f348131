// Importing a CSV export of 10,000 logins into an empty vault: reading the file, reducing every
// address to its site, planning against the vault and the one change with its save, beside its
// floor, reading the same file as CSV and one save of the vault the import makes (target: at
// most 2x).
#include <benchmark/benchmark.h>

#include <atomic>
#include <memory>
#include <string>

#include "bench/bench_host.hpp"
#include "bench/ratio_reporter.hpp"
#include "corvane/import/csv_logins.hpp"
#include "corvane/import/csv_records.hpp"
#include "corvane/vault/vault_document.hpp"
#include "server/engine/engine.hpp"
#include "support/temp_dir.hpp"
#include "ui_qt/core/changes/login_import_mutator.hpp"

namespace {

constexpr int ROWS = 10'000;

// The export of Chromium-based browsers, one login per site.
std::string browser_export(int rows) {
  std::string text = "name,url,username,password,note\n";
  for (int i = 0; i < rows; ++i) {
    const std::string n = std::to_string(i);
    text += "site" + n + ".com,https://www.site" + n + ".com/login,user" + n + "@mail.example,pw-" +
            n + "-x7Q!,\n";
  }
  return text;
}

corvane::Json empty_vault() {
  return corvane::new_empty_document(1'700'000'000);
}

struct ImportFixture {
  ImportFixture() { host = bench::bench_host(vault_dir.path()); }
  test_support::TempDir vault_dir;
  std::unique_ptr<desktop::EngineHost> host;
  const std::string text = browser_export(ROWS);
};

void BM_ImportCsv(benchmark::State& state) {
  ImportFixture fixture;
  server::Engine& engine = fixture.host->engine();
  for (auto _ : state) {
    state.PauseTiming();
    engine.replace_vault(empty_vault());
    state.ResumeTiming();
    auto added = std::make_shared<std::atomic<std::size_t>>(0);
    engine.mutate_vault(
        "import", desktop::login_import_mutator(corvane::read_csv_logins(fixture.text), 0, added),
        /*wait=*/true);
    if (added->load() != ROWS) state.SkipWithError("not every login was imported");
  }
}

void BM_ParseCsvAndSave(benchmark::State& state) {
  ImportFixture fixture;
  server::Engine& engine = fixture.host->engine();
  engine.replace_vault(empty_vault());
  engine.mutate_vault("import",
                      desktop::login_import_mutator(corvane::read_csv_logins(fixture.text), 0,
                                                    std::make_shared<std::atomic<std::size_t>>(0)),
                      /*wait=*/true);
  const corvane::Json imported =
      engine.read_vault([](const corvane::Json* vault) { return *vault; });
  for (auto _ : state) {
    std::size_t records = 0;
    corvane::read_csv_records(fixture.text, [&](const corvane::CsvRecord&) { ++records; });
    benchmark::DoNotOptimize(records);
    engine.install_vault(imported);
  }
}

BENCHMARK(BM_ImportCsv)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseCsvAndSave)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  bench_support::RatioReporter reporter({
      {"import of 10,000 rows", "BM_ImportCsv", "BM_ParseCsvAndSave", 2.0},
  });
  benchmark::RunSpecifiedBenchmarks(&reporter);
  return 0;
}
