#pragma once

#include <atomic>
#include <chrono>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <shared_mutex>
#include <string>
#include <vector>

#include "corvane/crypto/secrets_record.hpp"
#include "corvane/platform/clock.hpp"
#include "corvane/platform/credential_store.hpp"
#include "corvane/platform/launcher.hpp"
#include "corvane/platform/platform.hpp"
#include "corvane/text/json_text.hpp"
#include "corvane/vault/vaultio.hpp"
#include "server/channel/message_verification.hpp"
#include "server/channel/pairing.hpp"
#include "server/channel/peer_owner.hpp"
#include "server/channel/ws_server.hpp"
#include "server/engine/engine_log.hpp"
#include "server/engine/serial_worker.hpp"
#include "server/engine/shared_slot.hpp"
#include "server/login/login_windows.hpp"
#include "server/vault/mutation_request.hpp"
#include "server/vault/peek_items.hpp"
#include "server/vault/site_index.hpp"
#include "server/vault/vault_slot.hpp"

namespace server {

using corvane::Json;

inline constexpr int ENGINE_API_VERSION = 1;
inline constexpr const char* HOST = "127.0.0.1";
inline constexpr unsigned short PORT = 8765;
inline constexpr std::size_t MAX_MESSAGE_BYTES = 1'000'000;
inline constexpr const char* BUILD_CHANNEL = "prod";
inline constexpr std::size_t MAX_CONN = 4;
inline constexpr double IDLE_VALID_TIMEOUT_SEC = 180.0;
// A connection that has neither been granted a pair claim nor sent a valid signed message by then
// is closed: strangers must not hold the few places an extension needs.
inline constexpr double UNPAIRED_TIMEOUT_SEC = 30.0;

using NotifyHook = std::function<void(const Json& event)>;
using corvane::ProcessStarter;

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
  WsListen listen = WsServer::listen;
  // Who owns the client's end of a connection (tests answer for another OS user).
  std::function<PeerOwner(const TcpEnds& ends)> peer_owner = loopback_peer_owner;
};

// Whether a connection whose client socket has that owner may go on to the handshake: the
// loopback port is open to every process of every OS user on the machine, and only this user's
// browser may reach the vault. A client whose owner the system cannot name is refused too.
bool admits_peer(const PeerOwner& owner);

struct EngineLoop;

// What a connection has shown of itself so far.
struct ConnectionStanding {
  double admitted_at = 0.0;
  bool granted = false;           // a pair claim of it was granted
  bool signed_in = false;         // it has sent a valid signed message
  bool awaiting_consent = false;  // the user is being asked about its pair claim
};

// What an action of the extension produces: the reply to its connection and the engine event
// raised once the reply has gone out; either may be absent.
struct ProtocolEvent {
  std::string name;
  Json payload;
};
struct ProtocolOutcome {
  std::optional<Json> reply;
  // Raised once the reply has gone out, or at once when there is none.
  std::vector<ProtocolEvent> events{};
  // Raised instead, with the breadcrumb, when the reply could not be sent.
  std::vector<ProtocolEvent> unsent_events{};
  std::string unsent_breadcrumb{};
  // Instead of `reply`: a reply of a fixed form, already written in the message form.
  std::optional<std::string> reply_text{};
};

// The last login handed to the extension for a site, to recognise its capture coming back.
struct SentLogin {
  std::string username_norm;
  std::string password_hash;
  double time = 0.0;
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

  // Hands a change of the vault document to the engine (see mutation_queue.cpp). A caller that
  // waits learns what became of it; without waiting the answer is always `pending`.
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
  std::shared_ptr<const corvane::Secrets> secrets() const { return SECRETS.load(); }
  void replace_secrets(corvane::Secrets secrets);
  // Where a captured login is confirmed: "browser" or "desktop".
  const std::string& capture_confirm_ui() const { return CAPTURE_CONFIRM_UI; }
  // Whether an extension is connected that has proved it holds the keys (sent a valid signed
  // message on a connection still open); from any thread.
  bool extension_ready() const { return ready_connections_.load() > 0; }
  // The port the server listens on, once it does; 0 before.
  unsigned short listening_port() const { return listening_port_.load(); }

  // The host's reading of the vault: `reader` runs while VAULT_LOCK is held and is given the
  // live document, or null before one is loaded. Changes go through mutate_vault.
  template <class Reader>
  decltype(auto) read_vault(Reader&& reader) const {
    const std::lock_guard lock(VAULT_LOCK);
    const Json* document = VAULT ? &*VAULT : nullptr;
    return std::forward<Reader>(reader)(document);
  }
  // Replaces the live document as a whole; nullopt leaves the engine without one.
  void replace_vault(std::optional<Json> document);
  // Under VAULT_LOCK, so that no mutation or save of the loop sees or writes half of it: runs
  // `before` (which may raise and then changes nothing), makes `document` the vault and saves it
  // under the stored vault key. A failed save raises VaultSaveError with the document installed;
  // the next change saves it again.
  void install_vault(Json document, const std::function<void()>& before = {});
  // A restored account: under VAULT_LOCK and SEAL_LOCK, in one step, makes `secrets` and
  // `document` the engine's and saves the document under the new vault key, so that no change
  // and no save lands between the key and the vault it opens. A failed save puts the previous
  // secrets and document back and passes the failure (VaultSaveError) on.
  void install_account(corvane::Secrets secrets, Json document);
  // While VAULT_LOCK is held and only when no document is loaded: installs what `load` returns.
  // A failure of `load` passes to the caller.
  void load_vault_if_absent(const std::function<Json()>& load);

 private:
  friend class EngineTestPeer;  // tests raise events and reach the loop through it

  // Raises one engine event {evt, payload members in order} through the hook; failures of the
  // hook are swallowed.
  void _notify(const std::string& evt, const Json& payload = Json::object()) const;
  // A breadcrumb: DEBUG, only with developer logging on.
  void _safe_log(std::string_view message) const;
  // Drops the loop's message verifier when the secrets it was made for are no longer current.
  void drop_stale_verifier();

  // The server's check of each connection before its handshake; refusals are logged.
  bool peer_may_connect(const TcpEnds& ends) const;
  bool _pairing_mode_active() const;
  std::set<std::string> _get_pair_allowlist() const;
  PairDecision _pair_claim_allowed(const WsConnection& connection, const std::string& ext_id) const;

  // State shared between the host's threads and the loop. VAULT is read and replaced only while
  // VAULT_LOCK is held.
  mutable std::recursive_mutex VAULT_LOCK;
  VaultSlot VAULT;
  // Held shared while the document is sealed, which may happen off the loop without VAULT_LOCK,
  // so that readers under VAULT_LOCK go on meanwhile; held exclusively, inside VAULT_LOCK, by
  // every change and replacement of the document.
  mutable std::shared_mutex SEAL_LOCK;
  SharedSlot<const corvane::Secrets> SECRETS;
  SharedSlot<const NotifyHook> UI_NOTIFY_HOOK;
  // The current or last loop; after a stop it refers to a closed loop.
  SharedSlot<EngineLoop> WS_LOOP;
  const std::string CAPTURE_CONFIRM_UI;
  const std::string ENGINE_VERSION;

  // Coroutines on the loop take it by address: it outlives them (WS_LOOP keeps it), and a
  // coroutine's reference parameter is not safe to capture in lambdas.
  asio::awaitable<void> ws_main(EngineLoop* loop);
  // The extension channel (channel.cpp): admission, the frames of one connection, its end.
  asio::awaitable<void> ws_handler(EngineLoop* loop, std::shared_ptr<WsConnection> connection);
  asio::awaitable<bool> admit(EngineLoop* loop, WsConnection& connection);
  // False once the connection has been closed for too many invalid frames.
  asio::awaitable<bool> handle_frame(EngineLoop* loop,
                                     const std::shared_ptr<WsConnection>& connection,
                                     const std::string& text,
                                     const std::shared_ptr<ConnectionStanding>& standing);
  asio::awaitable<bool> count_invalid_frame(EngineLoop* loop, WsConnection& connection,
                                            bool bad_json);
  void forget_connection(EngineLoop* loop, const std::shared_ptr<WsConnection>& connection);
  asio::awaitable<void> close_connections(EngineLoop* loop);
  bool _is_ext_connected(const EngineLoop& loop) const;
  asio::awaitable<void> send_to_all(EngineLoop* loop, const Json& payload);
  // Writes a message in the message form; false when the connection ended first.
  asio::awaitable<bool> send_message(WsConnection& connection, const Json& message);
  // What goes to a connection that has proved it holds the keys carries the engine's signature,
  // so that the extension can tell this engine from whatever else listens on the port: the
  // message, in the message form, with "engine_ts", "reply_to" for a reply to a signed request
  // (its counter), and "engine_sig", the HMAC-SHA256 under the message key of the canonical form
  // of all the rest. Without a message key it goes unsigned. The message's password, if any, is
  // wiped here.
  std::string signed_message(EngineLoop* loop, Json message, std::optional<std::int64_t> reply_to);
  // The same for a reply already written as text (an object in the message form).
  std::string signed_text(EngineLoop* loop, std::string text, std::optional<std::int64_t> reply_to);
  // The loop's verifier, made again when the secrets have changed.
  MessageVerifier& current_verifier(EngineLoop* loop);

  // Pairing on the loop (pairing.cpp's engine half).
  void _auto_enable_pairing_on_first_run();
  // Answers a pair claim at once, or asks the user first (a new extension while a pairing
  // window is open); a granted claim marks the connection's standing.
  asio::awaitable<void> handle_pair_claim(EngineLoop* loop,
                                          std::shared_ptr<WsConnection> connection,
                                          std::shared_ptr<ConnectionStanding> standing,
                                          const Json& message);
  // Whether the grant was sent.
  asio::awaitable<bool> grant_pair_claim(WsConnection& connection, const std::string& ext_id);
  // Raises the question, waits for the answer, the connection's end or PAIR_CONSENT_TIMEOUT_SEC
  // on the engine's clock, and answers the claim accordingly.
  asio::awaitable<void> ask_pair_consent(EngineLoop* loop, std::shared_ptr<WsConnection> connection,
                                         std::shared_ptr<ConnectionStanding> standing,
                                         std::string ext_id);
  // The program that owns the connection's client socket, looked up off the loop.
  asio::awaitable<std::string> program_of(EngineLoop* loop, const WsConnection& connection);
  // A connection's end ends the question about its claim.
  static void end_pair_consent_of(EngineLoop* loop, const WsConnection& connection);
  void remember_approved_extension(const std::string& ext_id);

  // The actions of accepted messages (protocol.cpp).
  asio::awaitable<void> dispatch(EngineLoop* loop, WsConnection& connection, const Json& message);
  ProtocolOutcome respond_to(const Json& message);
  ProtocolOutcome on_entry_exists(const Json& message);
  ProtocolOutcome on_peek(const Json& message);
  // The caller holds VAULT_LOCK.
  PeekItems write_peek_items(const std::string& domain);
  ProtocolOutcome on_collections_list(const Json& message);
  ProtocolOutcome on_collections_create(const Json& message);
  ProtocolOutcome on_collections_assign(const Json& message);

  // Login windows and one-click login (login_orchestration.cpp).
  ProtocolOutcome on_authorize_fill(const Json& message);
  ProtocolOutcome on_getcreds(const Json& message);
  bool _in_login_window_for(const std::string& domain);
  bool _in_manual_window_for(const std::string& domain);
  void _clear_all_windows_for(const std::string& domain);
  // The caller holds VAULT_LOCK.
  const Json* _select_entry_for_getcreds(const std::string& domain,
                                         const std::string& sel_username_norm,
                                         const std::string& sel_record_id);
  void remember_sent_login(const std::string& domain, const std::string& username,
                           const std::string& password);
  std::string stored_login_url(const std::string& domain);
  asio::awaitable<void> open_browser_then_login(EngineLoop* loop, std::string domain,
                                                std::string login_url);
  asio::awaitable<void> send_pending_login(EngineLoop* loop, WsConnection& connection);
  void open_site_without_extension(const std::string& domain, const std::string& login_url);
  void open_url(const std::string& url, const corvane::EnvLookup& env);

  // Captured logins (capture.cpp).
  ProtocolOutcome on_save(const Json& message);
  ProtocolOutcome on_confirmed_capture(const Json& message, const std::string& action);
  void _finalize_capture_save(const std::string& domain, const std::string& username,
                              const std::string& password, const std::string& login_url,
                              const std::string& via = "auto");
  void _enqueue_capture_review(const std::string& domain, const std::string& username,
                               const std::string& password, const std::string& login_url);
  asio::awaitable<void> _mutation_worker(EngineLoop* loop);
  // Applies the request under VAULT_LOCK: `pending` when it changed the document (the write is
  // still to come), else dropped, failed or unchanged.
  MutationOutcome apply_queued(const MutationRequest& request);
  // Has the vault writer's thread seal the live document and write it; the loop serves other
  // work meanwhile. Whether the file now holds the document.
  asio::awaitable<bool> seal_and_write_off_loop(EngineLoop* loop, std::string description);
  asio::awaitable<bool> seal_and_write(std::string description);
  MutationOutcome _sync_fallback(const std::string& description, const Mutator& mutator,
                                 const std::string& tag);
  // Applies the change at once under VAULT_LOCK; `tag` ends the breadcrumbs.
  struct AppliedChange {
    bool applied = false;  // false: dropped before the mutator ran
    bool changed = false;
    std::exception_ptr mutator_failure;
  };
  AppliedChange apply_at_once(const std::string& description, const Mutator& mutator,
                              const std::string& tag);
  // The caller holds VAULT_LOCK and the document is loaded: runs the mutator under SEAL_LOCK and
  // stamps the document when it changed. The mutator's failure passes to the caller.
  bool change_document(const Mutator& mutator);
  // Encrypts the live document into an image under SEAL_LOCK, from any thread; nullopt when
  // there is no document or key, or sealing failed (reported with `context`).
  std::optional<corvane::SealedVault> seal_live_vault(const std::string& description,
                                                      const std::string& context);
  void report_save_failure(const std::string& description, const std::string& context,
                           const std::exception& error) const;
  void log_task_failure(std::exception_ptr failure) const;

  EngineConfig config_;
  EngineLog log_;
  std::mutex WS_START_LOCK;
  bool WS_STARTED = false;
  std::atomic<unsigned short> listening_port_{0};
  // Open connections that have sent a valid signed message.
  std::atomic<int> ready_connections_{0};
  // The pairing window's end on the monotonic clock; replaced whole from any thread.
  std::atomic<double> PAIRING_MODE_UNTIL{0.0};
  // Entries by site; read and rebuilt under VAULT_LOCK.
  SiteIndex site_index_;
  // Peek answers by site; read and written under VAULT_LOCK.
  PeekItemsCache peek_items_;
  LoginWindows windows_;
  // Loop thread only.
  std::map<std::string, SentLogin> LAST_SENT_LOGIN;
  std::mutex capture_review_mutex_;
  std::set<std::string> CAPTURE_REVIEW_OPEN;
  // Writes of the secrets record off the loop; declared last, so that it finishes them while
  // everything they use is still there.
  SerialWorker secrets_writer_;
};

}  // namespace server
