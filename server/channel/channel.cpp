// The extension channel: who is admitted, how each frame of a connection is handled (pair claim,
// verification, the invalid-frame budget, dispatch), the idle watchdog and the end of a
// connection. Everything here runs on the engine loop, one step at a time, so the per-connection
// maps need no lock.
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>

#include "corvane/text/json_parse.hpp"
#include "server/channel/message_verification.hpp"
#include "server/engine/engine.hpp"
#include "server/engine/engine_loop.hpp"
#include "server/engine/failure_names.hpp"
#include "server/engine/run_all.hpp"

namespace server {
namespace {

// The idle watchdog of one connection, and how its handler stops it.
struct IdleWatch {
  explicit IdleWatch(const asio::any_io_executor& executor) : timer(executor) {}
  asio::steady_timer timer;
  LoopEvent ended;
  bool cancelled = false;
};

// Why the watchdog closes a connection now, if it does.
struct IdleClose {
  std::uint16_t code;
  const char* reason;
  const char* breadcrumb;
};
std::optional<IdleClose> idle_close_due(const ConnectionStanding& standing, double last_valid,
                                        double now) {
  if (now - last_valid > IDLE_VALID_TIMEOUT_SEC) {
    return IdleClose{1001, "Idle timeout", "WS idle watchdog closing connection"};
  }
  if (!standing.granted && !standing.signed_in && !standing.awaiting_consent &&
      now - standing.admitted_at >= UNPAIRED_TIMEOUT_SEC) {
    return IdleClose{1008, "Not paired", "WS idle watchdog closing an unpaired connection"};
  }
  return std::nullopt;
}

asio::awaitable<void> idle_watch(const EngineLog& log, EngineLoop* loop,
                                 std::shared_ptr<WsConnection> connection,
                                 std::shared_ptr<IdleWatch> watch,
                                 std::shared_ptr<const ConnectionStanding> standing,
                                 const corvane::Clock& clock, EngineIntervals intervals) {
  try {
    for (;;) {
      watch->timer.expires_after(intervals.idle_check_interval);
      boost::system::error_code ignored;
      co_await watch->timer.async_wait(asio::redirect_error(asio::use_awaitable, ignored));
      if (watch->cancelled || !connection->is_open()) break;
      const auto last_valid = loop->CONN_LAST_VALID.find(connection.get());
      if (last_valid == loop->CONN_LAST_VALID.end()) break;
      const std::optional<IdleClose> due =
          idle_close_due(*standing, last_valid->second, clock.time());
      if (due) {
        log.write(LogLevel::debug, due->breadcrumb);
        co_await connection->close(due->code, due->reason, intervals.handshake_timeout);
        break;
      }
    }
  } catch (...) {
    // The watchdog ends quietly; the connection's own handling is unaffected.
  }
  watch->ended.set();
}

// A failed send is noticed by the receiving connection's own handler.
asio::awaitable<void> send_ignoring_failure(std::shared_ptr<WsConnection> connection,
                                            std::string text) {
  co_await connection->send_text(std::move(text));
}

// A connection that has sent a valid signed message: its counter has moved.
bool signed_in(const EngineLoop& loop, const WsConnection& connection) {
  const auto counter = loop.CONN_COUNTERS.find(&connection);
  return counter != loop.CONN_COUNTERS.end() && counter->second > 0;
}

bool from_loopback(const std::string& ip) {
  return ip == "127.0.0.1" || ip == "::1";
}

}  // namespace

bool admits_peer(const PeerOwner& owner) {
  return owner.verdict == PeerOwner::Verdict::this_user ||
         owner.verdict == PeerOwner::Verdict::unchecked;
}

bool Engine::peer_may_connect(const TcpEnds& ends) const {
  PeerOwner owner;
  try {
    owner = config_.peer_owner(ends);
  } catch (...) {
    // Unknown, and refused as such.
  }
  if (admits_peer(owner)) return true;
  log_.write(
      LogLevel::info,
      owner.verdict == PeerOwner::Verdict::other_user
          ? "WS connection refused: the client belongs to another OS user (uid " +
                std::to_string(owner.uid) + ")"
          : std::string("WS connection refused: the owner of the client's socket is unknown"));
  return false;
}

asio::awaitable<bool> Engine::admit(EngineLoop* loop, WsConnection& connection) {
  const auto timeout = config_.intervals.handshake_timeout;
  if (!from_loopback(connection.peer_ip())) {
    co_await connection.close(1008, "Forbidden", timeout);
    co_return false;
  }
  std::erase_if(loop->WS_CONNECTIONS, [](const auto& open) { return !open->is_open(); });
  if (loop->WS_CONNECTIONS.size() >= MAX_CONN) {
    co_await connection.close(1013, "Try again later", timeout);
    co_return false;
  }
  co_return true;
}

asio::awaitable<void> Engine::ws_handler(EngineLoop* loop,
                                         std::shared_ptr<WsConnection> connection) {
  const bool admitted = co_await admit(loop, *connection);
  if (!admitted) co_return;

  const double now = config_.clock.time();
  loop->WS_CONNECTIONS.push_back(connection);
  loop->CONN_COUNTERS[connection.get()] = 0;
  loop->CONN_INVALID[connection.get()] = InvalidWindow{now, 0};
  loop->CONN_LAST_VALID[connection.get()] = now;
  _safe_log("WS connection accepted (loopback)");
  _notify("ws", Json{{"status", "connected"}, {"ip", connection->peer_ip()}});

  const auto standing = std::make_shared<ConnectionStanding>(ConnectionStanding{now});
  const auto watch = std::make_shared<IdleWatch>(loop->context.get_executor());
  asio::co_spawn(
      loop->context,
      idle_watch(log_, loop, connection, watch, standing, config_.clock, config_.intervals),
      asio::detached);

  bool failed = false;
  try {
    // No co_await inside a loop condition: GCC 12 miscompiles that form.
    for (;;) {
      const std::optional<std::string> text = co_await connection->read_text();
      if (!text) break;
      const bool open = co_await handle_frame(loop, connection, *text, standing);
      if (!open) break;
    }
  } catch (const std::exception& error) {
    _safe_log(std::string("WS handler failed: ") + failure_type_name(error));
    failed = true;
  }

  watch->cancelled = true;
  watch->timer.cancel();
  co_await watch->ended.wait();
  if (standing->signed_in) --ready_connections_;
  end_pair_consent_of(loop, *connection);
  forget_connection(loop, connection);
  _safe_log("WS handler closed");
  _notify("ws", Json{{"status", "closed"}});
  if (failed)
    co_await connection->close(1011, "Internal error", config_.intervals.handshake_timeout);
}

void Engine::forget_connection(EngineLoop* loop, const std::shared_ptr<WsConnection>& connection) {
  std::erase(loop->WS_CONNECTIONS, connection);
  loop->CONN_COUNTERS.erase(connection.get());
  loop->CONN_INVALID.erase(connection.get());
  loop->CONN_LAST_VALID.erase(connection.get());
}

asio::awaitable<bool> Engine::handle_frame(EngineLoop* loop,
                                           const std::shared_ptr<WsConnection>& shared_connection,
                                           const std::string& text,
                                           const std::shared_ptr<ConnectionStanding>& standing) {
  WsConnection& connection = *shared_connection;
  Json message = corvane::parse_json_message(text);
  if (message.is_discarded()) {
    const bool open = co_await count_invalid_frame(loop, connection, /*bad_json=*/true);
    co_return open;
  }
  if (message.is_object()) {
    const auto action = message.find("action");
    if (action != message.end() && *action == "pair_claim") {
      try {
        co_await handle_pair_claim(loop, shared_connection, standing, message);
      } catch (...) {
        // A claim that cannot be answered ends quietly; the connection stays.
      }
      co_return true;
    }
  }

  auto verdict =
      current_verifier(loop).verify(std::move(message), text, corvane::unix_seconds(config_.clock),
                                    loop->CONN_COUNTERS[&connection]);
  if (auto* rejected = std::get_if<RejectedMessage>(&verdict)) {
    _safe_log(rejected->breadcrumb);
    const bool open = co_await count_invalid_frame(loop, connection, /*bad_json=*/false);
    if (open) _safe_log("WS frame rejected by verify_signed_message");
    co_return open;
  }
  auto& accepted = std::get<AcceptedMessage>(verdict);
  loop->CONN_COUNTERS[&connection] = accepted.counter;
  loop->CONN_LAST_VALID[&connection] = config_.clock.time();
  if (!standing->signed_in) {
    // Only a connection that has proved it holds the keys hears anything of the engine's own.
    standing->signed_in = true;
    ++ready_connections_;
    _notify("ws", Json{{"status", "ready"}, {"ip", connection.peer_ip()}});
    loop->EXT_READY_EVENT.set();
    try {
      // A one-click login may be waiting for an extension that has only just connected.
      co_await send_pending_login(loop, connection);
    } catch (...) {
    }
  }
  co_await dispatch(loop, connection, accepted.message);
  co_return true;
}

asio::awaitable<bool> Engine::count_invalid_frame(EngineLoop* loop, WsConnection& connection,
                                                  bool bad_json) {
  const double now = config_.clock.time();
  auto [window, fresh] = loop->CONN_INVALID.try_emplace(&connection, InvalidWindow{now, 0});
  if (!window->second.count_one(now)) co_return true;
  const int count = window->second.count;
  if (bad_json) {
    _safe_log("WS closed: too many invalid frames (bad JSON)");
    _notify("ws", Json{{"status", "closed_bad_json"}, {"count", count}});
  } else {
    _safe_log("WS closed: auth/HMAC violation threshold");
    _notify("ws", Json{{"status", "closed_auth_violation"}, {"count", count}});
  }
  co_await connection.close(1008, "Too many invalid frames", config_.intervals.handshake_timeout);
  co_return false;
}

bool Engine::_is_ext_connected(const EngineLoop& loop) const {
  try {
    const double now = config_.clock.time();
    for (const auto& connection : loop.WS_CONNECTIONS) {
      const auto last_valid = loop.CONN_LAST_VALID.find(connection.get());
      if (connection->is_open() && signed_in(loop, *connection) &&
          last_valid != loop.CONN_LAST_VALID.end() &&
          now - last_valid->second < IDLE_VALID_TIMEOUT_SEC) {
        return true;
      }
    }
  } catch (...) {
  }
  return false;
}

MessageVerifier& Engine::current_verifier(EngineLoop* loop) {
  if (auto secrets = SECRETS.load(); !loop->VERIFIER || loop->VERIFIER->secrets() != secrets) {
    loop->VERIFIER.emplace(std::move(secrets));
  }
  return *loop->VERIFIER;
}

std::string Engine::signed_message(EngineLoop* loop, Json message,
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
  corvane::wipe_password_member(message);
  return written;
}

std::string Engine::signed_text(EngineLoop* loop, std::string text,
                                std::optional<std::int64_t> reply_to) {
  Json message = corvane::parse_json_message(text);
  if (!message.is_object()) return text;
  // A reply may carry a password: the copy that came in goes as the signed one is written.
  corvane::wipe_string(text);
  return signed_message(loop, std::move(message), reply_to);
}

asio::awaitable<bool> Engine::send_message(WsConnection& connection, const Json& message) {
  const bool sent =
      co_await connection.send_text(corvane::to_json_text(message, corvane::MESSAGE_FORM));
  co_return sent;
}

asio::awaitable<void> Engine::send_to_all(EngineLoop* loop, const Json& payload) {
  std::vector<std::shared_ptr<WsConnection>> open;
  for (const auto& connection : loop->WS_CONNECTIONS) {
    if (connection->is_open() && signed_in(*loop, *connection)) open.push_back(connection);
  }
  if (open.empty()) co_return;
  const std::string text = signed_message(loop, payload, std::nullopt);
  std::vector<asio::awaitable<void>> sends;
  for (const auto& connection : open) sends.push_back(send_ignoring_failure(connection, text));
  co_await run_all(loop->context, std::move(sends));
}

}  // namespace server
