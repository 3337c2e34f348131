// The engine's whole message handler (admission, pairing, verification, the invalid-frame budget
// and every action) fed arbitrary frames on an in-memory connection of a running engine. The
// first byte chooses how the frames arrive: even, as they are; odd, each JSON object frame signed
// with the engine's token and key, so that the actions behind verification see the bytes too.
// Frames are separated by the byte 0xFF, which valid UTF-8 never holds.
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/post.hpp>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <future>
#include <string>
#include <thread>

#include "corvane/crypto/secrets_record.hpp"
#include "fuzz/signed_frame.hpp"
#include "server/channel/ws_server.hpp"
#include "server/engine/engine.hpp"
#include "server/engine/engine_loop.hpp"
#include "support/engine_test_peer.hpp"
#include "support/manual_clock.hpp"
#include "support/memory_credential_store.hpp"
#include "support/temp_dir.hpp"

namespace {

using corvane::Json;
namespace asio = boost::asio;

class MemoryConnection final : public server::WsConnection {
 public:
  explicit MemoryConnection(std::deque<std::string> frames) : frames_(std::move(frames)) {}
  const server::TcpEnds& ends() const override { return ends_; }
  const std::string& origin() const override { return origin_; }
  bool is_open() const override { return open_; }
  asio::awaitable<std::optional<std::string>> read_text() override {
    if (!open_ || frames_.empty()) {
      open_ = false;
      co_return std::nullopt;
    }
    std::string frame = std::move(frames_.front());
    frames_.pop_front();
    co_return frame;
  }
  asio::awaitable<bool> send_text(std::string) override { co_return open_; }
  asio::awaitable<void> close(std::uint16_t, std::string, std::chrono::milliseconds) override {
    open_ = false;
    co_return;
  }

 private:
  std::deque<std::string> frames_;
  const server::TcpEnds ends_{"127.0.0.1", 50000, "127.0.0.1", 8765};
  const std::string origin_ = "chrome-extension://abcdefghijklmnopabcdefghijklmnop";
  bool open_ = true;
};

// Stands in for the WebSocket server: keeps the engine's handler for the fuzzer to call.
class MemoryServer final : public server::WsServer {
 public:
  explicit MemoryServer(Handler handler) : handler(std::move(handler)) {}
  unsigned short port() const override { return 1; }
  void close() override {}
  Handler handler;
};

// Opens the in-memory server and keeps it for the fuzzer to reach.
class MemoryListener final : public server::WsListener {
 public:
  std::unique_ptr<server::WsServer> listen(const asio::any_io_executor&,
                                           const server::WsServerOptions&,
                                           server::WsServer::Handler handler) override {
    auto memory = std::make_unique<MemoryServer>(std::move(handler));
    server = memory.get();
    return memory;
  }
  MemoryServer* server = nullptr;
};

struct RunningEngine {
  RunningEngine() {
    corvane::save_new_install(store, corvane::SecureBytes(32, 0x5a));
    engine = std::make_unique<server::Engine>(server::EngineConfig{
        .credential_store = store,
        .clock = clock,
        .vault_io = vault_io,
        .port = 0,
        .env = [](const std::string&) { return std::optional<std::string>(); },
        .log_sink = [](const std::string&) {},
        .process_starter = [](const std::vector<std::string>&) {},
        .listener = listener,
        // No socket stands behind the connection for the system to name an owner of.
        .peer_owner =
            [](const server::TcpEnds&) {
              return server::PeerOwner{server::PeerOwner::Verdict::unchecked};
            },
    });
    engine->replace_vault(vault_io.load_vault(*engine->secrets()->vault_key));
    engine->enable_pairing_mode(600);
    thread = std::thread([this] { engine->start_ws_loop(); });
    while (engine->listening_port() == 0) std::this_thread::yield();
  }

  // Runs the handler over one connection to its end.
  void serve(std::deque<std::string> frames) {
    auto connection = std::make_shared<MemoryConnection>(std::move(frames));
    std::promise<void> done;
    const std::shared_ptr<server::EngineLoop> loop = server::EngineTestPeer::loop(*engine);
    asio::co_spawn(loop->context, listener->server->handler(connection),
                   [&done](std::exception_ptr) { done.set_value(); });
    done.get_future().wait();
  }

  test_support::TempDir dir;
  test_support::MemoryCredentialStore store;
  test_support::ManualClock clock{1'700'000'000.0};
  corvane::VaultIO vault_io{corvane::VaultFiles::in(dir.path()), clock, {}};
  std::shared_ptr<MemoryListener> listener = std::make_shared<MemoryListener>();
  std::unique_ptr<server::Engine> engine;
  std::thread thread;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static RunningEngine* running = new RunningEngine;  // lives for the whole fuzzing run
  static std::int64_t counter = 0;
  if (size == 0) return 0;
  const bool sign = data[0] % 2 == 1;
  const std::shared_ptr<const corvane::Secrets> secrets = running->engine->secrets();
  std::deque<std::string> frames;
  std::string frame;
  for (std::size_t i = 1; i <= size; ++i) {
    if (i == size || data[i] == 0xFF) {
      const std::optional<std::string> signed_message =
          sign ? fuzz_support::signed_frame(frame, *secrets, 1'700'000'000, ++counter)
               : std::nullopt;
      frames.push_back(signed_message.value_or(frame));
      frame.clear();
    } else {
      frame.push_back(static_cast<char>(data[i]));
    }
  }
  running->serve(std::move(frames));
  return 0;
}
