// One-click login and the fill windows: the engine hands a stored password to the extension only
// inside a short window opened for that site, at most three requests per window, strictly for
// the chosen account, and a delivery closes every window of the site.
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/post.hpp>

#include "corvane/sites/domain.hpp"
#include "corvane/text/unicode_text.hpp"
#include "corvane/vault/vault_document.hpp"
#include "server/engine/engine_core.hpp"
#include "server/engine/engine_loop.hpp"
#include "server/login/site_identity.hpp"
#include "server/vault/record_id.hpp"

namespace server {

using corvane::member;
using corvane::member_text;

namespace {

Json login_message(const std::string& domain, const std::string& login_url) {
  return Json{{"action", "login"}, {"domain", domain}, {"login_url", login_url}};
}

Json event_payload(const char* status, const std::string& domain) {
  return Json{{"status", status}, {"domain", domain}};
}

}  // namespace

bool EngineCore::trigger_login(const std::string& domain) {
  if (domain.empty()) return false;
  windows_.open_login_window(domain, config_.clock.time());
  _notify(EngineEventKind::login, event_payload("started", domain));
  std::string login_url = stored_login_url(domain);

  const std::shared_ptr<EngineLoop> loop = WS_LOOP.load();
  if (!loop || loop->closed) {
    open_site_without_extension(domain, login_url);
    return true;
  }
  // If the post throws, the coroutine was never started, so the site is opened directly, just as
  // when there is no loop.
  try {
    asio::post(loop->context, [this, loop = loop.get(), domain, login_url] {
      asio::co_spawn(loop->context, open_browser_then_login(loop, domain, login_url),
                     asio::detached);
    });
  } catch (const std::exception&) {
    open_site_without_extension(domain, login_url);
  }
  return true;
}

std::string EngineCore::stored_login_url(const std::string& domain) {
  const std::lock_guard lock(VAULT_LOCK);
  if (!VAULT) return "";
  const Json* entry = corvane::find_entry(*VAULT, domain);
  return entry ? corvane::trim(member_text(*entry, "login_url")) : "";
}

void EngineCore::open_url(const std::string& url, const corvane::EnvLookup& env) {
  corvane::_open_url(url, env, config_.process_starter);
}

void EngineCore::open_site_without_extension(const std::string& domain,
                                             const std::string& login_url) {
  // Without the loop there is no extension to fill the page: open the best address in Chrome.
  const corvane::EnvLookup chrome = [](const std::string&) -> std::optional<std::string> {
    // The lookup ignores the name it is asked for and answers "chrome" to each one, in place of
    // the configured environment.
    return "chrome";
  };
  // A failure to start the browser ends here as a log entry, so trigger_login still reports that
  // the login was started.
  try {
    open_url(login_url.empty() ? "https://" + domain : login_url, chrome);
  } catch (const std::exception& error) {
    log_.write(LogLevel::error, std::string("Could not open the browser: ") + error.what());
  }
}

// The strings are taken by value because the coroutine outlives the posted handler that starts it;
// references would dangle after the first suspension.
asio::awaitable<void> EngineCore::open_browser_then_login(EngineLoop* loop, std::string domain,
                                                          std::string login_url) {
  const std::string trimmed = corvane::trim(login_url);
  const std::string target = trimmed.empty() ? "https://" + domain : trimmed;
  try {
    // With no extension connected, the wake page is opened first to bring the browser up and give
    // the extension time to connect. The result of the wait is not examined: the login page is
    // opened either way.
    if (!_is_ext_connected(*loop)) {
      open_url(corvane::DEFAULT_WAKE_URL, config_.env);
      co_await loop->EXT_READY_EVENT.wait_for(config_.intervals.launcher_wait);
    }
    open_url(target, config_.env);
  } catch (const std::exception&) {
    co_return;  // no browser: the window runs out without a request
  }
  co_await send_to_all(loop, login_message(domain, trimmed));
}

// Repeats the login message to a single connection while the login window is still open, for an
// extension that was not there for the broadcast.
asio::awaitable<void> EngineCore::send_pending_login(EngineLoop* loop, WsConnection& connection) {
  const std::optional<std::string> domain = windows_.login_window_domain();
  // login_window_domain also returns a window that has run out, so the deadline needs this second
  // test, which closes a stale window and raises its events.
  if (!domain || !_in_login_window_for(*domain)) co_return;
  co_await connection.send_text(
      signed_message(loop, login_message(*domain, stored_login_url(*domain)), std::nullopt));
}

// The event is raised only if a window was really open, so calling this twice reports "cleared"
// once.
void EngineCore::clear_login_window() {
  if (const auto domain = windows_.clear_login_window()) {
    _notify(EngineEventKind::login, event_payload("cleared", *domain));
  }
}

// Expiry is noticed on a test, not by a timer. The first late test raises "expired" and then
// "cleared"; after that the domain is gone and further tests simply find no window.
bool EngineCore::_in_login_window_for(const std::string& domain) {
  const LoginWindows::LoginTest test = windows_.test_login_window(domain, config_.clock.time());
  if (test.expired) {
    _notify(EngineEventKind::login, event_payload("expired", domain));
    clear_login_window();
  }
  return test.open;
}

bool EngineCore::_in_manual_window_for(const std::string& domain) {
  return windows_.in_manual_window_for(domain, config_.clock.time());
}

void EngineCore::_clear_all_windows_for(const std::string& domain) {
  windows_.clear_all_windows_for(domain);
}

// The caller must hold VAULT_LOCK for the call and for as long as it uses the returned pointer,
// which points into the vault document. A null result means no vault, no entry for the site, or no
// entry with a password that fits the selection.
const Json* EngineCore::_select_entry_for_getcreds(const std::string& domain,
                                                   const std::string& sel_username_norm,
                                                   const std::string& sel_record_id) {
  if (!VAULT) return nullptr;
  const std::vector<std::size_t>& positions = site_index_.entries_of(VAULT, _norm(domain));
  if (positions.empty()) return nullptr;
  const Json& entries = std::as_const(*VAULT).at("entries");
  const bool selected = !sel_record_id.empty() || !sel_username_norm.empty();
  for (const std::size_t position : positions) {
    const Json& entry = entries[position];
    // Entries without a password are passed over even when they are the selected account. With bob
    // (no password), ann and carl stored in that order, no selection gives ann, "carl" gives carl
    // and "bob" gives null.
    if (member_text(entry, "password").empty()) continue;
    if (!selected) return &entry;
    const std::string username_norm = _norm(member(entry, "username"));
    // Either key is enough to match. The record id is computed afresh from the domain and the
    // normalised username, so both sides must normalise names in the same way.
    if ((!sel_record_id.empty() && _compute_record_id(domain, username_norm) == sel_record_id) ||
        (!sel_username_norm.empty() && username_norm == sel_username_norm)) {
      return &entry;
    }
  }
  return nullptr;  // a selection never falls back to another account
}

// Holds one record per site, a later fill replacing the earlier one, and keeps the result of
// _pw_hash instead of the password. A failure here must not stop the fill, so it is swallowed.
void EngineCore::remember_sent_login(const std::string& domain, const std::string& username,
                                     const std::string& password) {
  try {
    LAST_SENT_LOGIN[corvane::etld1(domain)] =
        SentLogin{_norm(username), _pw_hash(password), config_.clock.time()};
  } catch (const std::exception&) {
    // Without the record the echo of this fill is treated as an ordinary capture.
  }
}

ProtocolOutcome EngineCore::on_authorize_fill(const Json& message) {
  const std::string domain = _safe_etld1(member(message, "domain"));
  if (domain.empty()) return {};
  const std::string username = member_text(message, "username");
  const std::string record_id = member_text(message, "record_id");
  if (!username.empty() || !record_id.empty()) {
    // The choice is stored before the window opens, so that a request admitted by the window
    // already finds it. The name is normalised because _select_entry_for_getcreds compares
    // normalised names.
    windows_.select(domain, ManualSelection{_norm(username), record_id});
  }
  windows_.open_manual_window(domain, config_.clock.time());
  // The reply echoes the username as it was sent, while the event carries the normalised form.
  return {Json{{"action", "authorized"},
               {"domain", domain},
               {"username", username},
               {"record_id", record_id}},
          {ProtocolEvent{EngineEventKind::authorize,
                         {{"status", "window-open"},
                          {"domain", domain},
                          {"username", _norm(username)},
                          {"record_id", record_id}}}}};
}

// The checks run from domain to window to request budget, and the vault is read only after all
// three pass. Each refusal returns an event and leaves the reply unset.
ProtocolOutcome EngineCore::on_getcreds(const Json& message) {
  const std::string domain = _safe_etld1(member(message, "domain"));
  ProtocolOutcome outcome;
  if (domain.empty()) {
    outcome.events.push_back({EngineEventKind::fill, event_payload("drop-bad-domain", "")});
    return outcome;
  }
  if (!_in_login_window_for(domain) && !_in_manual_window_for(domain)) {
    outcome.events.push_back({EngineEventKind::fill, event_payload("denied-window", domain)});
    return outcome;
  }
  bool allowed = false;
  // The budget is spent before the vault lookup, so a request that finds no entry counts too.
  // served is the count before this request: the third request sees 2 and passes, the fourth sees
  // 3 and is refused.
  const int served = windows_.count_request(domain, allowed);
  if (!allowed) {
    Json payload = event_payload("rate-limited", domain);
    payload["served"] = served;
    outcome.events.push_back({EngineEventKind::fill, std::move(payload)});
    return outcome;
  }
  const std::optional<ManualSelection> selection = windows_.selection_for(domain);
  std::string username;
  std::string password;
  {
    // The entry pointer is valid only under the lock, so both texts are copied out and the lock is
    // released before windows and events are touched.
    const std::lock_guard lock(VAULT_LOCK);
    const Json* entry = _select_entry_for_getcreds(domain, selection ? selection->username : "",
                                                   selection ? selection->record_id : "");
    if (entry != nullptr) {
      username = member_text(*entry, "username");
      password = member_text(*entry, "password");
    }
  }
  // One test covers a missing vault, a site without entries and a selection that matches nothing.
  // The windows stay open, so the extension may ask again within its budget.
  if (password.empty()) {
    outcome.events.push_back({EngineEventKind::fill, event_payload("no-entry", domain)});
    return outcome;
  }
  outcome.reply =
      Json{{"action", "creds"}, {"domain", domain}, {"username", username}, {"password", password}};
  // Recorded and closed before the reply goes out, so that no other connection can be served
  // from this window while the reply is being written.
  remember_sent_login(domain, username, password);
  _clear_all_windows_for(domain);
  // The wipe has to follow both uses of the password: the reply has taken its own copy and
  // remember_sent_login has hashed it.
  corvane::wipe_string(password);
  Json sent = event_payload("sent", domain);
  sent["username"] = username;
  outcome.events.push_back({EngineEventKind::fill, std::move(sent)});
  return outcome;
}

}  // namespace server
