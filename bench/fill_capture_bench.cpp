// One-click fill and capture on a vault of 10,000 entries over 2,000 sites, each beside its floor
// in the same run:
// - a manual-window fill ("authorize_fill", then "getcreds" to "creds"), two signed round trips,
//   beside two unsigned echo round trips on the same WebSocket server stack;
// - a captured "save" until the vault file is durable on disk ("vault_changed"), beside the bare
//   save_vault of the same document.
#include <condition_variable>

#include "bench/channel_fixture.hpp"
#include "bench/ratio_reporter.hpp"

namespace {

using namespace bench_support;

void BM_ManualFillRoundTrip(benchmark::State& state) {
  EngineServer server;
  Signer signer(*server.engine->secrets(), server.clock.time());
  Client client(server.engine->listening_port());
  std::vector<double> latencies;
  int site = 0;
  for (auto _ : state) {
    const std::string domain = "site" + std::to_string(++site % SITES) + ".com";
    const auto started = std::chrono::steady_clock::now();
    client.send(signer.sign(Json{{"action", "authorize_fill"}, {"domain", domain}}));
    client.receive();
    client.send(signer.sign(Json{{"action", "getcreds"}, {"domain", domain}}));
    client.receive();
    latencies.push_back(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
  }
  report_median(state, latencies);
}

void BM_EchoTwoRoundTrips(benchmark::State& state) {
  EchoServer server;
  Client client(server.port());
  const std::string message = echo_message();
  std::vector<double> latencies;
  for (auto _ : state) {
    const auto started = std::chrono::steady_clock::now();
    for (int i = 0; i < 2; ++i) {
      client.send(message);
      client.receive();
    }
    latencies.push_back(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
  }
  report_median(state, latencies);
}

// Counts "vault_changed", which follows the save of each applied change.
class SaveCounter {
 public:
  void on_event(const Json& event) {
    if (event["evt"] != "vault_changed") return;
    const std::lock_guard lock(mutex_);
    ++saves_;
    changed_.notify_all();
  }
  void wait_for(std::uint64_t saves) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return saves_ >= saves; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::uint64_t saves_ = 0;
};

void BM_CaptureSaveDurable(benchmark::State& state) {
  EngineServer server;
  SaveCounter counter;
  server.engine->set_notify_hook([&](const Json& event) { counter.on_event(event); });
  Signer signer(*server.engine->secrets(), server.clock.time());
  Client client(server.engine->listening_port());
  std::uint64_t saves = 0;
  for (auto _ : state) {
    ++saves;
    client.send(signer.sign(Json{{"action", "save"},
                                 {"domain", "site" + std::to_string(saves % SITES) + ".com"},
                                 {"username", "user0@mail.example"},
                                 {"password", "typed-" + std::to_string(saves)},
                                 {"login_url", "https://example.com/login"}}));
    counter.wait_for(saves);
  }
}

void BM_BareSave(benchmark::State& state) {
  EngineServer server;  // the same directory and document
  Json document = vault_of_sites();
  const corvane::SecureBytes key = *server.engine->secrets()->vault_key;
  for (auto _ : state) server.io.save_vault(document, key);
}

BENCHMARK(BM_ManualFillRoundTrip)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_EchoTwoRoundTrips)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_CaptureSaveDurable)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BareSave)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  bench_support::RatioReporter reporter({
      {"manual fill p50 vs 2 echoes", "BM_ManualFillRoundTrip/real_time",
       "BM_EchoTwoRoundTrips/real_time", 1.5, "p50_us"},
      {"capture save vs bare save", "BM_CaptureSaveDurable/real_time", "BM_BareSave/real_time",
       1.3},
  });
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
