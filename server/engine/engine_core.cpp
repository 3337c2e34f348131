#include "server/engine/engine_core.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/post.hpp>

#include "corvane/text/unicode_text.hpp"
#include "server/engine/engine_loop.hpp"
#include "server/engine/failure_names.hpp"
#include "server/engine/run_all.hpp"

namespace server {
namespace {

bool developer_logging(const corvane::EnvLookup& env) {
  return env("TALVANE_DEV_LOGGING") == "1";
}

std::string confirm_ui_from(const corvane::EnvLookup& env) {
  const std::string value =
      corvane::to_lower(corvane::trim(env("TALVANE_CONFIRM_UI").value_or("")));
  return value == "desktop" ? "desktop" : "browser";
}

// Clears the start-once guard however start_ws_loop ends.
class StartedGuard {
 public:
  StartedGuard(std::mutex& lock, bool& started) : lock_(lock), started_(started) {}
  ~StartedGuard() {
    const std::lock_guard guard(lock_);
    started_ = false;
  }

 private:
  std::mutex& lock_;
  bool& started_;
};

// The closing handshake keeps its connection alive even if the handler lets go of it meanwhile.
asio::awaitable<void> close_holding(std::shared_ptr<WsConnection> connection,
                                    std::chrono::milliseconds timeout) {
  co_await connection->close(1001, "Server shutdown", timeout);
}

}  // namespace

EngineCore::EngineCore(EngineConfig config)
    : CAPTURE_CONFIRM_UI(confirm_ui_from(config.env)),
      ENGINE_VERSION(config.env("TALVANE_ENGINE_VERSION").value_or("1.0.0")),
      config_(std::move(config)),
      log_(developer_logging(config_.env), config_.log_sink) {
  SECRETS.store(std::make_shared<const corvane::Secrets>(
      corvane::load_or_init_secrets(config_.credential_store)));
}

EngineCore::~EngineCore() = default;

Json EngineCore::engine_info() const {
  return Json{
      {"api_version", ENGINE_API_VERSION}, {"semver", ENGINE_VERSION}, {"channel", BUILD_CHANNEL}};
}

void EngineCore::set_notify_hook(NotifyHook hook) {
  UI_NOTIFY_HOOK.store(hook ? std::make_shared<const NotifyHook>(std::move(hook)) : nullptr);
}

void EngineCore::replace_secrets(corvane::Secrets secrets) {
  SECRETS.store(std::make_shared<const corvane::Secrets>(std::move(secrets)));
  drop_stale_verifier();
}

void EngineCore::drop_stale_verifier() {
  const std::shared_ptr<EngineLoop> loop = WS_LOOP.load();
  if (!loop || loop->closed) return;
  try {
    // The verifier holds the replaced secrets, message key included; dropped now, they are wiped
    // now rather than when the next message arrives, which may be never.
    asio::post(loop->context, [this, loop = loop.get()] {
      if (loop->VERIFIER && loop->VERIFIER->secrets() != SECRETS.load()) loop->VERIFIER.reset();
    });
  } catch (...) {
    // A loop that cannot take the request is on its way down and drops the verifier with it.
  }
}

VaultReading EngineCore::vault_reading() const {
  std::unique_lock lock(VAULT_LOCK);
  const Json* document = VAULT ? &*VAULT : nullptr;
  return VaultReading(std::move(lock), document);
}

void EngineCore::replace_vault(std::optional<Json> document) {
  const std::lock_guard lock(VAULT_LOCK);
  const std::unique_lock seal_lock(SEAL_LOCK);
  VAULT = std::move(document);
}

void EngineCore::install_vault(Json document, const std::function<void()>& before) {
  const std::lock_guard lock(VAULT_LOCK);
  const std::shared_ptr<const corvane::Secrets> secrets = SECRETS.load();
  if (!secrets->vault_key) throw std::logic_error("install_vault: no vault key stored");
  if (before) before();
  const std::unique_lock seal_lock(SEAL_LOCK);
  VAULT = std::move(document);
  config_.vault_io.save_vault(*VAULT, *secrets->vault_key);
}

void EngineCore::install_account(corvane::Secrets secrets, Json document) {
  if (!secrets.vault_key) throw std::logic_error("install_account: no vault key");
  {
    const std::lock_guard lock(VAULT_LOCK);
    const std::unique_lock seal_lock(SEAL_LOCK);
    std::shared_ptr<const corvane::Secrets> previous_secrets = SECRETS.load();
    SECRETS.store(std::make_shared<const corvane::Secrets>(std::move(secrets)));
    std::optional<Json> previous_document;
    if (VAULT) previous_document = std::move(*VAULT);
    VAULT = std::move(document);
    try {
      config_.vault_io.save_vault(*VAULT, *SECRETS.load()->vault_key);
    } catch (...) {
      VAULT = std::move(previous_document);
      SECRETS.store(std::move(previous_secrets));
      throw;
    }
  }
  drop_stale_verifier();
}

void EngineCore::load_vault_if_absent(const std::function<Json()>& load) {
  const std::lock_guard lock(VAULT_LOCK);
  if (VAULT) return;
  Json document = load();
  const std::unique_lock seal_lock(SEAL_LOCK);
  VAULT = std::move(document);
}

void EngineCore::_notify(EngineEventKind kind, const Json& payload) const {
  const std::shared_ptr<const NotifyHook> hook = UI_NOTIFY_HOOK.load();
  if (!hook) return;
  Json event{{"evt", engine_event_name(kind)}};
  try {
    for (auto it = payload.begin(); it != payload.end(); ++it) event[it.key()] = it.value();
    (*hook)(event);
  } catch (...) {
    // The host's failure is its own; the engine's step goes on as if it had been delivered.
  }
  corvane::wipe_password_member(event);
}

void EngineCore::_safe_log(std::string_view message) const {
  log_.write(LogLevel::debug, message);
}

void EngineCore::log_task_failure(std::exception_ptr failure) const {
  if (!failure) return;
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& error) {
    log_.write(LogLevel::error, std::string("WS task crashed: ") + error.what());
  } catch (...) {
    log_.write(LogLevel::error, "WS task crashed: unknown failure");
  }
}

void EngineCore::start_ws_loop() {
  {
    const std::lock_guard guard(WS_START_LOCK);
    if (WS_STARTED) return;
    WS_STARTED = true;
    _auto_enable_pairing_on_first_run();
  }
  const StartedGuard clear_started(WS_START_LOCK, WS_STARTED);

  const auto loop = std::make_shared<EngineLoop>();
  WS_LOOP.store(loop);
  const auto report = [this](std::exception_ptr failure) { log_task_failure(failure); };
  asio::co_spawn(loop->context, _mutation_worker(loop.get()), report);
  asio::co_spawn(loop->context, ws_main(loop.get()), report);
  loop->context.run();
  // A change handed to the writer is written even when the loop stopped before it was done.
  loop->VAULT_WRITER.join();
  // Work left on the stopped loop (handlers of dropped connections) is discarded with it.
  loop->closed = true;
  listening_port_ = 0;
}

void EngineCore::on_app_close() {
  const std::shared_ptr<EngineLoop> loop = WS_LOOP.load();
  if (!loop || loop->closed) return;
  try {
    asio::post(loop->context, [loop = loop.get()] {
      if (!loop->STOP_EVENT.is_set()) loop->STOP_EVENT.set();
    });
  } catch (...) {
    // A loop that cannot take the request is already on its way down.
  }
}

asio::awaitable<void> EngineCore::ws_main(EngineLoop* loop) {
  try {
    const WsServerOptions options{
        .address = HOST,
        .port = config_.port,
        .max_message_bytes = MAX_MESSAGE_BYTES,
        .ping_interval = config_.intervals.ping_interval,
        .pong_timeout = config_.intervals.pong_timeout,
        .handshake_timeout = config_.intervals.handshake_timeout,
        .peer_allowed = [this](const TcpEnds& ends) { return peer_may_connect(ends); },
    };
    WsServer::Handler handler = [this, loop](std::shared_ptr<WsConnection> connection) {
      return ws_handler(loop, connection);
    };
    loop->WEBSERVER =
        config_.listener
            ? config_.listener->listen(loop->context.get_executor(), options, std::move(handler))
            : WsServer::listen(loop->context.get_executor(), options, std::move(handler));
    const unsigned short port = loop->WEBSERVER->port();
    log_.write(LogLevel::info,
               std::string("WS server listening on ") + HOST + ":" + std::to_string(port));
    // Published after the log line, so that whoever sees the port also finds the line.
    listening_port_ = port;
  } catch (const std::exception& error) {
    // Without a server no extension can connect, but vault changes still go through the worker.
    log_.write(LogLevel::error, std::string("WS task crashed: ") + error.what());
  }

  co_await loop->STOP_EVENT.wait();

  if (loop->WEBSERVER) loop->WEBSERVER->close();
  co_await close_connections(loop);
  loop->MUTATION_QUEUE.close();
  co_await loop->worker_finished.wait();
  loop->context.stop();
}

asio::awaitable<void> EngineCore::close_connections(EngineLoop* loop) {
  std::vector<asio::awaitable<void>> closes;
  for (const auto& session : loop->WS_CONNECTIONS) {
    closes.push_back(close_holding(session->connection, config_.intervals.shutdown_close_timeout));
  }
  co_await run_all(loop->context, std::move(closes));
}

}  // namespace server
