#pragma once

// What the channel benchmarks share: a signer that does what the extension does, the real engine
// on a vault of 10,000 entries over 2,000 sites, and the ways of timing requests; the client and
// the echo floor are in ws_peers.hpp.
#include <algorithm>
#include <filesystem>
#include <thread>

#include <benchmark/benchmark.h>

#include "bench/scratch_dir.hpp"
#include "bench/ws_peers.hpp"
#include "corvane/crypto/crypto.hpp"
#include "corvane/vault/vault_document.hpp"
#include "server/channel/canonical_json.hpp"
#include "server/engine/engine.hpp"
#include "support/memory_credential_store.hpp"

namespace bench_support {

namespace fs = std::filesystem;
using corvane::Json;

inline constexpr int ENTRIES = 10'000;
inline constexpr int SITES = 2'000;
inline constexpr int IN_FLIGHT = 64;

inline Json vault_of_sites() {
  Json document = corvane::new_empty_document(1'700'000'000);
  Json& entries = document["entries"];
  for (int i = 0; i < ENTRIES; ++i) {
    entries.push_back(Json{{"id", std::to_string(i)},
                           {"domain", "www.site" + std::to_string(i % SITES) + ".com"},
                           {"username", "user" + std::to_string(i) + "@mail.example"},
                           {"password", "pw-" + std::to_string(i * 7919)},
                           {"display_name", ""},
                           {"login_url", ""},
                           {"collections", Json::array()}});
  }
  return document;
}

// What the extension does per message: the canonical text (keys sorted, compact), its HMAC under
// the message key it imported once, then the same object with "sig" added.
class Signer {
 public:
  Signer(const corvane::Secrets& secrets, double now)
      : token_(secrets.ws_token->begin(), secrets.ws_token->end()),
        key_(*secrets.msg_hmac_key),
        ts_(static_cast<std::int64_t>(now)) {}

  std::string peek(int site) {
    std::string text = R"({"action":"peek","counter":)" + std::to_string(++counter_) +
                       R"(,"domain":"site)" + std::to_string(site) + R"(.com","req_id":"r","ts":)" +
                       std::to_string(ts_) + R"(,"ws_token":")" + token_ + "\"}";
    const auto mac = key_.mac(
        corvane::ByteView(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    text.pop_back();
    text += R"(,"sig":")" + corvane::to_hex(mac) + "\"}";
    return text;
  }

  // Any message: the envelope added, the canonical form (sorted keys) signed.
  std::string sign(Json message) {
    message["ws_token"] = token_;
    message["ts"] = ts_;
    message["counter"] = ++counter_;
    const std::string canonical = corvane::to_json_text(message, corvane::CANONICAL_FORM);
    message["sig"] = corvane::to_hex(key_.mac(corvane::ByteView(
        reinterpret_cast<const std::uint8_t*>(canonical.data()), canonical.size())));
    return corvane::to_json_text(message, corvane::PAYLOAD_FORM);
  }

 private:
  std::string token_;
  corvane::HmacSha256 key_;
  std::int64_t ts_;
  std::int64_t counter_ = 0;
};

struct EngineServer {
  bench::ScratchDir scratch;
  fs::path dir = scratch.path();
  corvane::SystemClock clock;
  test_support::MemoryCredentialStore store;
  corvane::VaultIO io{corvane::VaultFiles::in(dir), clock, {}};
  std::unique_ptr<server::Engine> engine;
  std::thread loop;

  EngineServer() {
    corvane::save_new_install(store, corvane::SecureBytes(32, 7));
    engine = std::make_unique<server::Engine>(server::EngineConfig{store, clock, io, 0});
    engine->replace_vault(vault_of_sites());
    loop = std::thread([this] { engine->start_ws_loop(); });
    while (engine->listening_port() == 0) std::this_thread::yield();
  }
  ~EngineServer() {
    engine->on_app_close();
    loop.join();
  }
};

inline void report_median(benchmark::State& state, std::vector<double>& latencies) {
  if (latencies.empty()) return;
  std::nth_element(latencies.begin(), latencies.begin() + latencies.size() / 2, latencies.end());
  state.counters["p50_us"] = latencies[latencies.size() / 2] * 1e6;
}

// The median, the 95th percentile and the slowest of the latencies, in microseconds.
inline void report_distribution(benchmark::State& state, std::vector<double> latencies) {
  if (latencies.empty()) return;
  std::sort(latencies.begin(), latencies.end());
  const auto at = [&](double share) {
    return latencies[std::min(
        latencies.size() - 1,
        static_cast<std::size_t>(share * static_cast<double>(latencies.size())))];
  };
  state.counters["p50_us"] = at(0.50) * 1e6;
  state.counters["p95_us"] = at(0.95) * 1e6;
  state.counters["p99_us"] = at(0.99) * 1e6;
  state.counters["max_us"] = latencies.back() * 1e6;
}

inline corvane::Secrets sample_secrets() {
  corvane::Secrets secrets;
  secrets.ws_token = corvane::SecureString(32, 'a');
  secrets.msg_hmac_key = corvane::SecureBytes(32, 1);
  return secrets;
}

// One request and its reply at a time; the median latency is the figure.
template <class NextMessage>
void round_trips(benchmark::State& state, unsigned short port, NextMessage next_message) {
  Client client(port);
  std::vector<double> latencies;
  for (auto _ : state) {
    const auto started = std::chrono::steady_clock::now();
    client.send(next_message());
    client.receive();
    latencies.push_back(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
  }
  report_median(state, latencies);
}

// IN_FLIGHT requests sent back to back, then their replies.
template <class NextMessage>
void sustained(benchmark::State& state, unsigned short port, NextMessage next_message) {
  Client client(port);
  for (auto _ : state) {
    for (int i = 0; i < IN_FLIGHT; ++i) client.send(next_message());
    for (int i = 0; i < IN_FLIGHT; ++i) client.receive();
  }
  state.SetItemsProcessed(state.iterations() * IN_FLIGHT);
}

// The echo's message has the size of a signed peek but is neither signed nor checked.
inline std::string echo_message() {
  Signer signer(sample_secrets(), 1);
  return signer.peek(1);
}

}  // namespace bench_support
