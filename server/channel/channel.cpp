// The extension channel: who is admitted, how each frame of a connection is handled (pair claim,
// verification, the invalid-frame budget, dispatch), the idle watchdog and the end of a
// connection. Everything here runs on the engine loop, one step at a time, so the sessions need no
// lock.
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>

#include "corvane/text/json_parse.hpp"
#include "server/channel/message_verification.hpp"
#include "server/channel/protocol_actions.hpp"
#include "server/engine/engine_core.hpp"
#include "server/engine/engine_loop.hpp"
#include "server/engine/failure_names.hpp"
#include "server/engine/run_all.hpp"

namespace server {
namespace {

// The idle watchdog of one connection, and how its handler stops it.
struct IdleWatch {
  explicit IdleWatch(const asio::any_io_executor& executor) : timer(executor) {}
  asio::steady_timer timer;
  // Set by idle_watch as its last act. ws_handler waits for it, so the session is not taken down
  // while the watchdog is still at work.
  LoopEvent ended;
  // Needed besides timer.cancel(), which only wakes a wait that is still pending. A watchdog whose
  // timer has already fired learns from this flag that it must stop.
  bool cancelled = false;
};

// Why the watchdog closes a connection now, if it does.
struct IdleClose {
  std::uint16_t code;
  const char* reason;
  const char* breadcrumb;
};
// The idle rule is tested first, so a connection that breaks both rules closes with 1001. At
// exactly IDLE_VALID_TIMEOUT_SEC the connection is not yet closed, though _is_ext_connected
// already stops counting it, since it requires a strictly smaller age.
std::optional<IdleClose> idle_close_due(const ExtensionSession& session, double now) {
  if (now - session.last_valid > IDLE_VALID_TIMEOUT_SEC) {
    return IdleClose{1001, "Idle timeout", "WS idle watchdog closing connection"};
  }
  // A grant, a first verified frame or a consent prompt still waiting each exempt the connection
  // from this shorter-lived state; after that only the idle rule applies.
  if (!session.granted && !session.signed_in && !session.awaiting_consent &&
      now - session.admitted_at >= UNPAIRED_TIMEOUT_SEC) {
    return IdleClose{1008, "Not paired", "WS idle watchdog closing an unpaired connection"};
  }
  return std::nullopt;
}

// Spawned detached, so the session and the watch are held by shared_ptr in the coroutine's own
// frame. The log and the clock are plain references and must outlive it.
asio::awaitable<void> idle_watch(const EngineLog& log,
                                 std::shared_ptr<const ExtensionSession> session,
                                 std::shared_ptr<IdleWatch> watch, const corvane::Clock& clock,
                                 EngineIntervals intervals) {
  WsConnection& connection = *session->connection;
  try {
    for (;;) {
      watch->timer.expires_after(intervals.idle_check_interval);
      boost::system::error_code ignored;
      // redirect_error turns a cancelled wait into an error code instead of an exception. Expiry
      // and cancellation both continue below, where the flag tells them apart.
      co_await watch->timer.async_wait(asio::redirect_error(asio::use_awaitable, ignored));
      if (watch->cancelled || !connection.is_open()) break;
      const std::optional<IdleClose> due = idle_close_due(*session, clock.time());
      if (due) {
        log.write(LogLevel::debug, due->breadcrumb);
        co_await connection.close(due->code, due->reason, intervals.handshake_timeout);
        break;
      }
    }
  } catch (...) {
    // The watchdog ends quietly; the connection's own handling is unaffected.
  }
  // Outside the try block, so every way out of the loop reaches it. Without it ws_handler would
  // wait forever.
  watch->ended.set();
}

// A failed send is noticed by the receiving connection's own handler.
asio::awaitable<void> send_ignoring_failure(std::shared_ptr<WsConnection> connection,
                                            std::string text) {
  co_await connection->send_text(std::move(text));
}

bool from_loopback(const std::string& ip) {
  return ip == "127.0.0.1" || ip == "::1";
}

}  // namespace

bool EngineCore::peer_may_connect(const TcpEnds& ends) const {
  PeerOwner owner;
  try {
    owner = config_.peer_owner(ends);
  } catch (...) {
    // Unknown, and refused as such.
  }
  if (admits_peer(owner)) return true;
  // The uid is reported only for other_user; every other refused verdict, including a lookup that
  // threw, is logged as an unknown owner.
  log_.write(
      LogLevel::info,
      owner.verdict == PeerOwner::Verdict::other_user
          ? "WS connection refused: the client belongs to another OS user (uid " +
                std::to_string(owner.uid) + ")"
          : std::string("WS connection refused: the owner of the client's socket is unknown"));
  return false;
}

asio::awaitable<bool> EngineCore::admit(EngineLoop* loop, WsConnection& connection) {
  const auto timeout = config_.intervals.handshake_timeout;
  if (!from_loopback(connection.peer_ip())) {
    co_await connection.close(1008, "Forbidden", timeout);
    co_return false;
  }
  // Closed connections whose handlers have not finished would otherwise use up places under
  // MAX_CONN. Their handlers erase the session again later, which then finds nothing.
  std::erase_if(loop->WS_CONNECTIONS,
                [](const auto& session) { return !session->connection->is_open(); });
  if (loop->WS_CONNECTIONS.size() >= MAX_CONN) {
    co_await connection.close(1013, "Try again later", timeout);
    co_return false;
  }
  co_return true;
}

asio::awaitable<void> EngineCore::ws_handler(EngineLoop* loop,
                                             std::shared_ptr<WsConnection> connection) {
  const bool admitted = co_await admit(loop, *connection);
  if (!admitted) co_return;

  const auto session = std::make_shared<ExtensionSession>(connection, config_.clock.time());
  loop->WS_CONNECTIONS.push_back(session);
  _safe_log("WS connection accepted (loopback)");
  _notify(EngineEventKind::ws, Json{{"status", "connected"}, {"ip", connection->peer_ip()}});

  const auto watch = std::make_shared<IdleWatch>(loop->context.get_executor());
  asio::co_spawn(loop->context, idle_watch(log_, session, watch, config_.clock, config_.intervals),
                 asio::detached);

  // C++ allows no co_await inside a catch block, so the failure is only noted here and the 1011
  // close is sent after the cleanup.
  bool failed = false;
  try {
    // No co_await inside a loop condition: GCC 12 miscompiles that form.
    for (;;) {
      const std::optional<std::string> text = co_await connection->read_text();
      if (!text) break;
      // The next frame is read only when this one has been handled to its end, so the frames of
      // one connection update its counter in order of arrival.
      const bool open = co_await handle_frame(loop, session, *text);
      if (!open) break;
    }
  } catch (const std::exception& error) {
    _safe_log(std::string("WS handler failed: ") + failure_type_name(error));
    failed = true;
  }

  // The flag goes up before the wait is cancelled, so the watchdog sees it on waking and leaves
  // instead of starting another interval.
  watch->cancelled = true;
  watch->timer.cancel();
  co_await watch->ended.wait();
  // Balances the increment in handle_frame, which happens once per connection, at its first
  // accepted frame.
  if (session->signed_in) --ready_connections_;
  end_pair_consent_of(loop, *connection);
  std::erase(loop->WS_CONNECTIONS, session);
  _safe_log("WS handler closed");
  _notify(EngineEventKind::ws, Json{{"status", "closed"}});
  if (failed)
    co_await connection->close(1011, "Internal error", config_.intervals.handshake_timeout);
}

// Returns false only when count_invalid_frame has closed the connection, which ends the read loop
// in ws_handler. Undecodable JSON and failed verification draw on the same budget; a pair claim is
// answered before verification.
asio::awaitable<bool> EngineCore::handle_frame(EngineLoop* loop,
                                               const std::shared_ptr<ExtensionSession>& session,
                                               const std::string& text) {
  WsConnection& connection = *session->connection;
  Json message = corvane::parse_json_message(text);
  if (message.is_discarded()) {
    const bool open = co_await count_invalid_frame(*session, /*bad_json=*/true);
    co_return open;
  }
  if (message.is_object()) {
    const auto action = message.find("action");
    if (action != message.end() && *action == actions::pair_claim) {
      try {
        co_await handle_pair_claim(loop, session, message);
      } catch (...) {
        // A claim that cannot be answered ends quietly; the connection stays.
      }
      co_return true;
    }
  }

  // The raw text goes along with the parsed message because the signature covers a canonical form
  // of the text as received. `message` is moved from here on; use accepted.message.
  auto verdict = current_verifier(loop).verify(
      std::move(message), text, corvane::unix_seconds(config_.clock), session->counter);
  if (auto* rejected = std::get_if<RejectedMessage>(&verdict)) {
    _safe_log(rejected->breadcrumb);
    const bool open = co_await count_invalid_frame(*session, /*bad_json=*/false);
    if (open) _safe_log("WS frame rejected by verify_signed_message");
    co_return open;
  }
  auto& accepted = std::get<AcceptedMessage>(verdict);
  // Changed only after acceptance, so rejected frames neither advance the counter nor postpone the
  // idle timeout.
  session->counter = accepted.counter;
  session->last_valid = config_.clock.time();
  if (!session->signed_in) {
    // Only a connection that has proved it holds the keys hears anything of the engine's own.
    session->signed_in = true;
    ++ready_connections_;
    _notify(EngineEventKind::ws, Json{{"status", "ready"}, {"ip", connection.peer_ip()}});
    loop->EXT_READY_EVENT.set();
    try {
      // A one-click login may be waiting for an extension that has only just connected.
      co_await send_pending_login(loop, connection);
    } catch (...) {
    }
  }
  // An exception that leaves dispatch is not caught here; it reaches ws_handler, which ends the
  // connection with 1011.
  co_await dispatch(loop, connection, accepted.message);
  co_return true;
}

// count_one returning true means the budget is used up. The final frame alone decides which log
// line and status are reported, even if earlier ones failed for the other reason.
asio::awaitable<bool> EngineCore::count_invalid_frame(ExtensionSession& session, bool bad_json) {
  if (!session.invalid.count_one(config_.clock.time())) co_return true;
  const int count = session.invalid.count;
  if (bad_json) {
    _safe_log("WS closed: too many invalid frames (bad JSON)");
    _notify(EngineEventKind::ws, Json{{"status", "closed_bad_json"}, {"count", count}});
  } else {
    _safe_log("WS closed: auth/HMAC violation threshold");
    _notify(EngineEventKind::ws, Json{{"status", "closed_auth_violation"}, {"count", count}});
  }
  co_await session.connection->close(1008, "Too many invalid frames",
                                     config_.intervals.handshake_timeout);
  co_return false;
}

bool EngineCore::_is_ext_connected(const EngineLoop& loop) const {
  try {
    const double now = config_.clock.time();
    for (const auto& session : loop.WS_CONNECTIONS) {
      if (session->ready() && now - session->last_valid < IDLE_VALID_TIMEOUT_SEC) return true;
    }
  } catch (...) {
  }
  return false;
}

// The verifier is kept between frames and rebuilt when the loaded secrets are no longer the ones
// it holds. A rebuild destroys the old one, so do not keep the returned reference across a
// co_await.
MessageVerifier& EngineCore::current_verifier(EngineLoop* loop) {
  if (auto secrets = SECRETS.load(); !loop->VERIFIER || loop->VERIFIER->secrets() != secrets) {
    loop->VERIFIER.emplace(std::move(secrets));
  }
  return *loop->VERIFIER;
}

// `engine_ts` and `reply_to` go in before signing so that the signature covers them, and
// `engine_sig` is added afterwards. When there is no signature, both are removed and the message
// goes out unsigned. The signature is over CANONICAL_FORM, while the text sent is in MESSAGE_FORM.
std::string EngineCore::signed_message(EngineLoop* loop, Json message,
                                       std::optional<std::int64_t> reply_to) {
  message["engine_ts"] = corvane::unix_seconds(config_.clock);
  if (reply_to) message["reply_to"] = *reply_to;
  const std::optional<std::string> signature =
      current_verifier(loop).sign(corvane::to_json_text(message, corvane::CANONICAL_FORM));
  if (signature) {
    message["engine_sig"] = *signature;
  } else {
    message.erase("engine_ts");
    message.erase("reply_to");
  }
  std::string written = corvane::to_json_text(message, corvane::MESSAGE_FORM);
  // Clears only this copy; the returned text still holds any password.
  corvane::wipe_password_member(message);
  return written;
}

std::string EngineCore::signed_text(EngineLoop* loop, std::string text,
                                    std::optional<std::int64_t> reply_to) {
  Json message = corvane::parse_json_message(text);
  // Text that is not a JSON object, including text that does not parse, is passed on unchanged and
  // unsigned.
  if (!message.is_object()) return text;
  // A reply may carry a password: the copy that came in goes as the signed one is written.
  corvane::wipe_string(text);
  return signed_message(loop, std::move(message), reply_to);
}

// Sends the message as given: signing is up to the caller.
asio::awaitable<bool> EngineCore::send_message(WsConnection& connection, const Json& message) {
  const bool sent =
      co_await connection.send_text(corvane::to_json_text(message, corvane::MESSAGE_FORM));
  co_return sent;
}

asio::awaitable<void> EngineCore::send_to_all(EngineLoop* loop, const Json& payload) {
  // The connections are gathered before anything is awaited, because WS_CONNECTIONS can change
  // while the sends are suspended. The shared pointers keep each one alive meanwhile.
  std::vector<std::shared_ptr<WsConnection>> open;
  for (const auto& session : loop->WS_CONNECTIONS) {
    if (session->ready()) open.push_back(session->connection);
  }
  if (open.empty()) co_return;
  // Signed once, so every receiver gets the same text and the same `engine_ts`.
  const std::string text = signed_message(loop, payload, std::nullopt);
  std::vector<asio::awaitable<void>> sends;
  for (const auto& connection : open) sends.push_back(send_ignoring_failure(connection, text));
  co_await run_all(loop->context, std::move(sends));
}

}  // namespace server
