#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "corvane/crypto/secrets_record.hpp"
#include "corvane/platform/clock.hpp"
#include "corvane/platform/credential_store.hpp"
#include "corvane/platform/launcher.hpp"
#include "corvane/platform/platform.hpp"
#include "corvane/text/json_text.hpp"
#include "corvane/vault/vaultio.hpp"
#include "server/channel/pairing.hpp"
#include "server/channel/peer_owner.hpp"
#include "server/engine/engine_event_kind.hpp"
#include "server/engine/engine_log.hpp"
#include "server/vault/mutation_request.hpp"

// The engine as its host sees it. The event loop, the WebSocket server and the protocol live
// behind this front (engine_core.hpp), so that the desktop never parses them.
namespace server {

using corvane::Json;

inline constexpr int ENGINE_API_VERSION = 1;
inline constexpr const char* HOST = "127.0.0.1";
inline constexpr unsigned short PORT = 8765;
inline constexpr std::size_t MAX_MESSAGE_BYTES = 1'000'000;
inline constexpr const char* BUILD_CHANNEL = "prod";

using NotifyHook = std::function<void(const Json& event)>;
using corvane::ProcessStarter;

class EngineCore;
class WsListener;

struct EngineIntervals {
  std::chrono::milliseconds ping_interval = std::chrono::seconds(20);
  std::chrono::milliseconds pong_timeout = std::chrono::seconds(10);
  std::chrono::milliseconds handshake_timeout = std::chrono::seconds(10);
  // How long the shutdown waits for each peer to answer its close.
  std::chrono::milliseconds shutdown_close_timeout = std::chrono::milliseconds(500);
  // The longest wait for the extension after the browser was woken for a one-click login.
  std::chrono::milliseconds launcher_wait = std::chrono::seconds(3);
  // How often each connection's idle watchdog compares the clock with its last valid message.
  std::chrono::milliseconds idle_check_interval = std::chrono::seconds(5);
};

// What the engine is given by its host: nothing reaches around these.
struct EngineConfig {
  corvane::CredentialStore& credential_store;
  const corvane::Clock& clock;
  corvane::VaultIO& vault_io;
  unsigned short port = PORT;  // 0: any free port (tests)
  EngineIntervals intervals{};
  corvane::EnvLookup env = corvane::process_env;
  EngineLog::Sink log_sink{};  // empty: standard error
  ProcessStarter process_starter = corvane::start_detached_process;
  // How the server is opened; empty: the WebSocket server on `port` (tests bring their own).
  std::shared_ptr<WsListener> listener{};
  // Who owns the client's end of a connection (tests answer for another OS user).
  std::function<PeerOwner(const TcpEnds& ends)> peer_owner = loopback_peer_owner;
};

// The live document while the host reads it: the vault's lock is held for as long as this lives.
class VaultReading {
 public:
  VaultReading(std::unique_lock<std::recursive_mutex> lock, const Json* document)
      : lock_(std::move(lock)), document_(document) {}
  // Null before a document is loaded.
  const Json* document() const { return document_; }

 private:
  std::unique_lock<std::recursive_mutex> lock_;
  const Json* document_;
};

// The engine: device secrets, the live vault document with its lock, the event loop with the
// WebSocket server and the mutation worker, and the hook that reports engine events. One per
// process, created by its host.
class Engine {
 public:
  explicit Engine(EngineConfig config);
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // {api_version, semver, channel}.
  Json engine_info() const;

  // Runs the engine on the calling thread until it is stopped; returns at once when it is
  // already running.
  void start_ws_loop();
  // The stop request; from any thread, never fails.
  void on_app_close();

  // Hands a change of the vault document to the engine. A caller that waits learns what became
  // of it; without waiting the answer is always `pending`.
  MutationOutcome mutate_vault(const std::string& description, Mutator mutator, bool wait = false,
                               double timeout = 2.0);

  // Pairing. enable_pairing_mode takes what the caller has and converts it to whole seconds
  // (120 when it cannot, at least 10); from any thread.
  void enable_pairing_mode(const Json& seconds = PAIRING_WINDOW_DEFAULT_SEC);
  std::string pairing_blob_b64url() const;
  // The user's answer to the question raised by the "pair" event "consent_asked" with that
  // request_id; from any thread. An answer to a question that has already ended changes nothing.
  void answer_pair_consent(std::uint64_t request_id, bool allow);

  // One-click login from the desktop: opens the login window for the domain, opens the site in
  // the browser and asks the extension to fill it. Returns at once; false for an empty domain.
  bool trigger_login(const std::string& domain);
  void clear_login_window();
  // The host ends a desktop review of a captured login, or all of them.
  void capture_review_done(const std::string& fp_key);
  void clear_capture_reviews();

  // Whether the vault holds an entry of the site (a reduced domain) with that username, or any
  // entry of the site when the username is empty.
  bool vault_has_entry(const std::string& domain, const std::string& username);

  // Replaces the hook that receives engine events; atomic with respect to the engine thread.
  void set_notify_hook(NotifyHook hook);
  std::shared_ptr<const corvane::Secrets> secrets() const;
  void replace_secrets(corvane::Secrets secrets);
  // Where a captured login is confirmed: "browser" or "desktop".
  const std::string& capture_confirm_ui() const;
  // Whether an extension is connected that has proved it holds the keys (sent a valid signed
  // message on a connection still open); from any thread.
  bool extension_ready() const;
  // The port the server listens on, once it does; 0 before.
  unsigned short listening_port() const;

  // The host's reading of the vault: `reader` runs while the vault's lock is held and is given
  // the live document, or null before one is loaded. Changes go through mutate_vault.
  template <class Reader>
  decltype(auto) read_vault(Reader&& reader) const {
    const VaultReading reading = vault_reading();
    return std::forward<Reader>(reader)(reading.document());
  }
  // Replaces the live document as a whole; nullopt leaves the engine without one.
  void replace_vault(std::optional<Json> document);
  // Under the vault's lock, so that no mutation or save of the loop sees or writes half of it:
  // runs `before` (which may raise and then changes nothing), makes `document` the vault and
  // saves it under the stored vault key. A failed save raises VaultSaveError with the document
  // installed; the next change saves it again.
  void install_vault(Json document, const std::function<void()>& before = {});
  // A restored account: in one step, makes `secrets` and `document` the engine's and saves the
  // document under the new vault key, so that no change and no save lands between the key and
  // the vault it opens. A failed save puts the previous secrets and document back and passes the
  // failure (VaultSaveError) on.
  void install_account(corvane::Secrets secrets, Json document);
  // While the vault's lock is held and only when no document is loaded: installs what `load`
  // returns. A failure of `load` passes to the caller.
  void load_vault_if_absent(const std::function<Json()>& load);

 private:
  friend class EngineTestPeer;  // tests raise events and reach the loop through it

  VaultReading vault_reading() const;

  std::unique_ptr<EngineCore> core_;
};

}  // namespace server
