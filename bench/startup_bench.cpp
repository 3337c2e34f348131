// Start-up of the desktop application on the offscreen platform, beside a minimal Qt Widgets
// program that shows an empty QMainWindow, both as fresh processes of this program:
//   time: from starting the process to its first window being exposed;
//   memory: resident set size once the shown program has been idle for half a second, less the
//   vault file's size for the desktop application (target: at most 1.5x the minimal program).
//   page faults: the pages the process touched for the first time until its window was exposed,
//   beside the time as its steadiest account: on a virtual machine each first touch of a page
//   can cost several microseconds, far more than the work done in it.
// The desktop application runs with a vault of 10,000 entries in the shape the program saves them
// and an in-memory credential store holding its key; its engine listens on a free port. It also
// runs with an empty vault, which splits its figures into what the window costs beside the
// minimal program and what the 10,000 entries add to that.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QCoreApplication>
#include <QMainWindow>
#include <QTimer>
#include <QWindow>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/ratio_reporter.hpp"
#include "corvane/crypto/secrets_record.hpp"
#include "corvane/vault/vault_document.hpp"
#include "server/vault/vault_settings.hpp"
#include "support/manual_clock.hpp"
#include "support/memory_credential_store.hpp"
#include "support/temp_dir.hpp"
#include "ui_qt/app/desktop_main.hpp"
#include "ui_qt/core/hosting/engine_host.hpp"

namespace {

namespace fs = std::filesystem;
using corvane::Json;

const corvane::SecureBytes KEY(32, 0x5a);
constexpr int ENTRIES = 10'000;
constexpr int IDLE_MS = 500;

long resident_bytes() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6)) * 1024;
  }
  return 0;
}

long page_faults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt + usage.ru_majflt;
}

// In the child: once the first window is exposed, say "shown" with the page faults so far, stay
// idle, report the resident set size and quit.
class FirstExposure : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (!reported_ && event->type() == QEvent::Expose) {
      const auto* window = qobject_cast<QWindow*>(watched);
      if (window != nullptr && window->isExposed()) {
        reported_ = true;
        std::printf("shown %ld\n", page_faults());
        std::fflush(stdout);
        QTimer::singleShot(IDLE_MS, [] {
          std::printf("rss %ld\n", resident_bytes());
          std::fflush(stdout);
          QCoreApplication::quit();
        });
      }
    }
    return false;
  }

 private:
  bool reported_ = false;
};

void watch_first_exposure() {
  QCoreApplication::instance()->installEventFilter(new FirstExposure);
}

int run_minimal_child(int argc, char** argv) {
  QApplication app(argc, argv);
  watch_first_exposure();
  QMainWindow window;
  window.resize(980, 620);
  window.show();
  return QApplication::exec();
}

int run_desktop_child(int argc, char** argv, const fs::path& vault_dir) {
  qAddPreRoutine(watch_first_exposure);
  // The secrets of an installation that has run before: a start reads them and makes none, so
  // they are written here with fixed values rather than drawn from the random generator.
  auto store = std::make_unique<test_support::MemoryCredentialStore>();
  corvane::save_secrets(*store, KEY, corvane::SecureString(32, 'a'), "",
                        corvane::SecureBytes(32, 0x6b), std::vector<Json>{});
  return desktop::run_desktop(argc, argv,
                              std::make_unique<desktop::EngineHost>(desktop::EngineHostOptions{
                                  .credential_store = std::move(store),
                                  .clock = std::make_unique<corvane::SystemClock>(),
                                  .files = corvane::VaultFiles::in(vault_dir),
                                  .legacy_sources = {},
                                  .port = 0,
                                  .process_starter = [](const std::vector<std::string>&) {},
                              }));
}

struct ChildRun {
  double seconds_to_shown = 0;
  long page_faults_to_shown = 0;
  long resident = 0;
};

// Starts this program as a child in `mode` and reads its two reports.
ChildRun run_child(const std::string& self, const std::string& mode, const fs::path& vault_dir) {
  int out[2];
  if (pipe(out) != 0) throw std::runtime_error("pipe failed");
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child == 0) {
    dup2(out[1], STDOUT_FILENO);
    close(out[0]);
    execl(self.c_str(), self.c_str(), mode.c_str(), vault_dir.c_str(), nullptr);
    _exit(127);
  }
  close(out[1]);
  ChildRun run;
  FILE* reports = fdopen(out[0], "r");
  char line[128];
  while (std::fgets(line, sizeof line, reports) != nullptr) {
    const std::string text(line);
    if (text.rfind("shown ", 0) == 0) {
      run.seconds_to_shown =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      run.page_faults_to_shown = std::stol(text.substr(6));
    } else if (text.rfind("rss ", 0) == 0) {
      run.resident = std::stol(text.substr(4));
    }
  }
  std::fclose(reports);
  int status = 0;
  waitpid(child, &status, 0);
  if (run.seconds_to_shown == 0 || run.resident == 0) throw std::runtime_error(mode + " failed");
  return run;
}

// Saves `document` as the vault in `dir`; returns the file's size.
long save_vault_in(const fs::path& dir, Json document) {
  server::_ensure_vault_shape(document);
  const test_support::ManualClock clock;
  corvane::VaultIO(corvane::VaultFiles::in(dir), clock, {}).save_vault(document, KEY);
  return static_cast<long>(fs::file_size(dir / "vault.enc"));
}

struct Fixture {
  Fixture() {
    Json document = corvane::new_empty_document(1'700'000'000);
    empty_vault_bytes = save_vault_in(empty_vault.path(), document);
    for (int i = 0; i < ENTRIES; ++i) {
      document["entries"].push_back(Json{{"id", std::to_string(i)},
                                         {"domain", "www.site" + std::to_string(i) + ".com"},
                                         {"username", "user" + std::to_string(i)},
                                         {"password", "password-" + std::to_string(i)},
                                         {"collections", Json::array()}});
    }
    vault_bytes = save_vault_in(vault.path(), std::move(document));
  }
  test_support::TempDir vault;
  test_support::TempDir empty_vault;
  test_support::TempDir home;
  long vault_bytes = 0;
  long empty_vault_bytes = 0;
};

Fixture* fixture = nullptr;
std::string self_path;

void measure(benchmark::State& state, const std::string& mode, const fs::path& vault_dir,
             long vault_bytes) {
  long resident = 0;
  long page_faults = 0;
  for (auto _ : state) {
    const ChildRun run = run_child(self_path, mode, vault_dir);
    state.SetIterationTime(run.seconds_to_shown);
    resident = run.resident;
    page_faults += run.page_faults_to_shown;
  }
  state.counters["rss_beyond_vault"] = static_cast<double>(resident - vault_bytes);
  state.counters["page_faults_to_shown"] =
      benchmark::Counter(static_cast<double>(page_faults), benchmark::Counter::kAvgIterations);
}

void BM_MinimalMainWindowShown(benchmark::State& state) {
  measure(state, "--child-minimal", fixture->vault.path(), 0);
}
void BM_TalvaneMainWindowShown(benchmark::State& state) {
  measure(state, "--child-talvane", fixture->vault.path(), fixture->vault_bytes);
}
void BM_TalvaneEmptyVaultShown(benchmark::State& state) {
  measure(state, "--child-talvane", fixture->empty_vault.path(), fixture->empty_vault_bytes);
}
// What the desktop application does beyond the minimal program, for the most part: the strict
// load of the same vault file (decrypt and parse), in this process.
void BM_VaultLoad(benchmark::State& state) {
  const test_support::ManualClock clock;
  corvane::VaultIO io(corvane::VaultFiles::in(fixture->vault.path()), clock, {});
  for (auto _ : state) benchmark::DoNotOptimize(io.load_vault(KEY, /*strict=*/true));
}

BENCHMARK(BM_VaultLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MinimalMainWindowShown)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(8);
BENCHMARK(BM_TalvaneMainWindowShown)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(8);
BENCHMARK(BM_TalvaneEmptyVaultShown)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(8);

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  if (argc == 3 && std::string(argv[1]) == "--child-minimal") {
    return run_minimal_child(argc, argv);
  }
  if (argc == 3 && std::string(argv[1]) == "--child-talvane") {
    return run_desktop_child(argc, argv, argv[2]);
  }
  Fixture shared;
  fixture = &shared;
  self_path = fs::canonical("/proc/self/exe");
  // The children keep their UI settings and log in a home of their own.
  setenv("XDG_CONFIG_HOME", (shared.home.path() / "config").c_str(), 1);
  setenv("TALVANE_LOG_DIR", (shared.home.path() / "logs").c_str(), 1);
  setenv("XDG_RUNTIME_DIR", shared.home.path().c_str(), 1);
  benchmark::Initialize(&argc, argv);
  const std::string minimal = "BM_MinimalMainWindowShown/iterations:8/manual_time";
  const std::string talvane = "BM_TalvaneMainWindowShown/iterations:8/manual_time";
  const std::string empty = "BM_TalvaneEmptyVaultShown/iterations:8/manual_time";
  bench_support::RatioReporter reporter({
      {"start-up to shown", talvane, minimal, 1.5},
      {"idle memory less vault", talvane, minimal, 1.5, "rss_beyond_vault"},
      {"page faults to shown", talvane, minimal, std::nullopt, "page_faults_to_shown"},
      {"empty vault: start-up", empty, minimal, std::nullopt},
      {"empty vault: idle memory", empty, minimal, std::nullopt, "rss_beyond_vault"},
      {"10,000 vs empty: start-up", talvane, empty, std::nullopt},
      {"10,000 vs empty: memory", talvane, empty, std::nullopt, "rss_beyond_vault"},
  });
  benchmark::RunSpecifiedBenchmarks(&reporter);
  return 0;
}
