// The extension channel on loopback, each figure beside its floor in the same run:
// - a signed "peek" round trip (sign, send, verify, dispatch, reply) on a vault of 10,000
//   entries over 2,000 sites, beside an unsigned echo on the same WebSocket server stack;
// - sustained signed messages on one connection (64 in flight), beside the same echo;
// - verifying a 1,000,000-byte signed message, beside a bare HMAC-SHA256 plus JSON parse;
// - the distribution of "peek" round trips while a second connection keeps creating collections
//   (each a durable save of the vault), beside the same round trips on a quiet engine.
#include <atomic>

#include <benchmark/benchmark.h>

#include "bench/channel_fixture.hpp"
#include "bench/ratio_reporter.hpp"
#include "server/channel/canonical_json.hpp"
#include "server/channel/message_verification.hpp"

namespace {

using namespace bench_support;

void BM_SignedPeekRoundTrip(benchmark::State& state) {
  EngineServer server;
  Signer signer(*server.engine->secrets(), server.clock.time());
  if (Client probe(server.engine->listening_port()); true) {
    probe.send(signer.peek(1));
    // Five accounts of the site, not an empty answer.
    if (probe.receive() < 400) state.SkipWithError("peek found no accounts");
  }
  int site = 0;
  round_trips(state, server.engine->listening_port(), [&] { return signer.peek(++site % SITES); });
}

// Peeks one at a time while `busy` runs beside them on a second connection; the latencies'
// distribution is the figure.
template <class Busy>
void peek_latencies(benchmark::State& state, Busy busy) {
  EngineServer server;
  std::atomic<bool> stop{false};
  std::thread beside([&] { busy(server, stop); });
  Signer signer(*server.engine->secrets(), server.clock.time());
  Client client(server.engine->listening_port());
  std::vector<double> latencies;
  int site = 0;
  for (auto _ : state) {
    const auto started = std::chrono::steady_clock::now();
    client.send(signer.peek(++site % SITES));
    client.receive();
    latencies.push_back(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
  }
  stop = true;
  beside.join();
  report_distribution(state, std::move(latencies));
}

void BM_PeekOnAQuietEngine(benchmark::State& state) {
  peek_latencies(state, [](EngineServer&, std::atomic<bool>&) {});
}

void BM_PeekWhileCollectionsAreCreated(benchmark::State& state) {
  peek_latencies(state, [](EngineServer& server, std::atomic<bool>& stop) {
    Signer signer(*server.engine->secrets(), server.clock.time());
    Client client(server.engine->listening_port());
    for (int created = 0; !stop; ++created) {
      client.send(signer.sign(
          Json{{"action", "collections_create"}, {"name", "c" + std::to_string(created)}}));
      client.receive();
    }
  });
}

void BM_EchoRoundTrip(benchmark::State& state) {
  EchoServer server;
  const std::string message = echo_message();
  round_trips(state, server.port(), [&] { return message; });
}

void BM_SignedPeekSustained(benchmark::State& state) {
  EngineServer server;
  Signer signer(*server.engine->secrets(), server.clock.time());
  int site = 0;
  sustained(state, server.engine->listening_port(), [&] { return signer.peek(++site % SITES); });
}

void BM_EchoSustained(benchmark::State& state) {
  EchoServer server;
  const std::string message = echo_message();
  sustained(state, server.port(), [&] { return message; });
}

struct LargeMessage {
  corvane::Secrets secrets = sample_secrets();
  std::string text;

  LargeMessage() {
    // Fields of text (some of it non-ASCII) and numbers, about 1,000,000 bytes in all.
    Json fields = Json::array();
    for (int i = 0; i < 16'500; ++i) {
      fields.push_back(Json{{"name", "field" + std::to_string(i)},
                            {"value", "é ✓ text " + std::to_string(i)},
                            {"n", i * 1.5}});
    }
    const std::string body = R"({"action":"save","counter":1,"fields":)" + fields.dump() +
                             R"(,"ts":1700000000,"ws_token":")" + std::string(32, 'a') + "\"}";
    const std::string canonical = *server::canonical_without_sig(body);
    const auto mac = corvane::hmac_sha256(
        *secrets.msg_hmac_key,
        corvane::ByteView(reinterpret_cast<const std::uint8_t*>(canonical.data()),
                          canonical.size()));
    text = body.substr(0, body.size() - 1) + R"(,"sig":")" + corvane::to_hex(mac) + "\"}";
    if (text.size() > server::MAX_MESSAGE_BYTES) throw std::logic_error("message too large");
  }
};

void BM_VerifyLargeMessage(benchmark::State& state) {
  const LargeMessage large;
  for (auto _ : state) {
    Json message = Json::parse(large.text);
    auto verdict = server::verify_signed_message(std::move(message), large.text, large.secrets,
                                                 1'700'000'000, 0);
    if (!std::holds_alternative<server::AcceptedMessage>(verdict)) state.SkipWithError("rejected");
    benchmark::DoNotOptimize(verdict);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(large.text.size()));
}

void BM_HmacAndParseLargeMessage(benchmark::State& state) {
  const LargeMessage large;
  for (auto _ : state) {
    const Json message = Json::parse(large.text);
    const auto mac = corvane::hmac_sha256(
        *large.secrets.msg_hmac_key,
        corvane::ByteView(reinterpret_cast<const std::uint8_t*>(large.text.data()),
                          large.text.size()));
    benchmark::DoNotOptimize(message);
    benchmark::DoNotOptimize(mac);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(large.text.size()));
}

BENCHMARK(BM_SignedPeekRoundTrip)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_EchoRoundTrip)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_SignedPeekSustained)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_EchoSustained)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_PeekOnAQuietEngine)->Unit(benchmark::kMicrosecond)->UseRealTime()->Iterations(2000);
BENCHMARK(BM_PeekWhileCollectionsAreCreated)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime()
    ->Iterations(2000);
BENCHMARK(BM_VerifyLargeMessage)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_HmacAndParseLargeMessage)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  bench_support::RatioReporter reporter({
      {"signed peek p50 vs echo", "BM_SignedPeekRoundTrip/real_time", "BM_EchoRoundTrip/real_time",
       1.3, "p50_us"},
      {"echo vs signed, sustained (>= 0.7 wanted)", "BM_EchoSustained/real_time",
       "BM_SignedPeekSustained/real_time", std::nullopt},
      {"peek p95 with saves vs quiet",
       "BM_PeekWhileCollectionsAreCreated/iterations:2000/real_time",
       "BM_PeekOnAQuietEngine/iterations:2000/real_time", std::nullopt, "p95_us"},
      {"peek p99 with saves vs quiet",
       "BM_PeekWhileCollectionsAreCreated/iterations:2000/real_time",
       "BM_PeekOnAQuietEngine/iterations:2000/real_time", 2.0, "p99_us"},
      {"verify 1 MB vs HMAC + parse", "BM_VerifyLargeMessage/real_time",
       "BM_HmacAndParseLargeMessage/real_time", 2.0},
  });
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
