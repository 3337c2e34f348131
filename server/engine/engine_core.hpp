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
#include "server/channel/extension_session.hpp"
#include "server/channel/message_verification.hpp"
#include "server/channel/pairing.hpp"
#include "server/channel/peer_owner.hpp"
#include "server/channel/ws_server.hpp"
#include "server/engine/engine.hpp"
#include "server/engine/engine_log.hpp"
#include "server/engine/serial_worker.hpp"
#include "server/engine/shared_slot.hpp"
#include "server/login/login_windows.hpp"
#include "server/vault/mutation_request.hpp"
#include "server/vault/peek_items.hpp"
#include "server/vault/site_index.hpp"
#include "server/vault/vault_slot.hpp"

namespace server {

struct EngineLoop;

// What an action of the extension produces: the reply to its connection and the engine event
// raised once the reply has gone out; either may be absent.
struct ProtocolEvent {
  EngineEventKind kind;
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

// Everything behind the engine's front (engine.hpp): device secrets, the live vault document with
// its lock, the event loop with the WebSocket server and the mutation worker, and the hook that
// reports engine events. The public members are the front's, documented there.
class EngineCore {
 public:
  explicit EngineCore(EngineConfig config);
  ~EngineCore();
  EngineCore(const EngineCore&) = delete;
  EngineCore& operator=(const EngineCore&) = delete;

  Json engine_info() const;

  void start_ws_loop();
  void on_app_close();

  MutationOutcome mutate_vault(const std::string& description, Mutator mutator, bool wait = false,
                               double timeout = 2.0);

  void enable_pairing_mode(const Json& seconds = PAIRING_WINDOW_DEFAULT_SEC);
  std::string pairing_blob_b64url() const;
  void answer_pair_consent(std::uint64_t request_id, bool allow);

  bool trigger_login(const std::string& domain);
  void clear_login_window();
  void capture_review_done(const std::string& fp_key);
  void clear_capture_reviews();

  bool vault_has_entry(const std::string& domain, const std::string& username);

  void set_notify_hook(NotifyHook hook);
  std::shared_ptr<const corvane::Secrets> secrets() const { return SECRETS.load(); }
  void replace_secrets(corvane::Secrets secrets);
  const std::string& capture_confirm_ui() const { return CAPTURE_CONFIRM_UI; }
  bool extension_ready() const { return ready_connections_.load() > 0; }
  unsigned short listening_port() const { return listening_port_.load(); }

  VaultReading vault_reading() const;
  void replace_vault(std::optional<Json> document);
  void install_vault(Json document, const std::function<void()>& before = {});
  void install_account(corvane::Secrets secrets, Json document);
  void load_vault_if_absent(const std::function<Json()>& load);

 private:
  friend class EngineTestPeer;  // tests raise events and reach the loop through it

  // Raises one engine event {evt, payload members in order} through the hook; failures of the
  // hook are swallowed.
  void _notify(EngineEventKind kind, const Json& payload = Json::object()) const;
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
                                     const std::shared_ptr<ExtensionSession>& session,
                                     const std::string& text);
  asio::awaitable<bool> count_invalid_frame(ExtensionSession& session, bool bad_json);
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
  // window is open); a granted claim marks the session.
  asio::awaitable<void> handle_pair_claim(EngineLoop* loop,
                                          std::shared_ptr<ExtensionSession> session,
                                          const Json& message);
  // Whether the grant was sent.
  asio::awaitable<bool> grant_pair_claim(WsConnection& connection, const std::string& ext_id);
  // Raises the question, waits for the answer, the connection's end or PAIR_CONSENT_TIMEOUT_SEC
  // on the engine's clock, and answers the claim accordingly.
  asio::awaitable<void> ask_pair_consent(EngineLoop* loop,
                                         std::shared_ptr<ExtensionSession> session,
                                         std::string ext_id);
  // The program that owns the connection's client socket, looked up off the loop.
  asio::awaitable<std::string> program_of(EngineLoop* loop, const WsConnection& connection);
  // A connection's end ends the question about its claim.
  static void end_pair_consent_of(EngineLoop* loop, const WsConnection& connection);
  void remember_approved_extension(const std::string& ext_id);

  // The actions of accepted messages (protocol.cpp): each known action once, with its handler and
  // whether it changes the document on the loop.
  struct ProtocolAction;
  // The action the message names; null for an unknown one.
  static const ProtocolAction* protocol_action(const Json& message);
  asio::awaitable<void> dispatch(EngineLoop* loop, WsConnection& connection, const Json& message);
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
  // "save_confirmed" and "capture_confirm".
  ProtocolOutcome on_confirmed_capture(const Json& message);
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
