// Logins typed on web pages and reported by the extension: dropped, ignored as the echo of a
// fill, ignored as unchanged, offered for confirmation (in the browser or on the desktop), or
// saved at once. Confirmations coming back are saved without further tests.
#include "corvane/sites/domain.hpp"
#include "corvane/text/unicode_text.hpp"
#include "corvane/vault/vault_document.hpp"
#include "server/channel/protocol_actions.hpp"
#include "server/engine/engine_core.hpp"
#include "server/engine/engine_loop.hpp"
#include "server/login/site_identity.hpp"
#include "server/vault/record_id.hpp"
#include "server/vault/vault_settings.hpp"

namespace server {

using corvane::member;
using corvane::member_text;

namespace {

// How long after a fill the same login coming back counts as its echo. The limit is inclusive: a
// fill at 100.0 covers a save at 108.0 but not one at 108.5.
inline constexpr double SQUELCH_SECONDS = 8.0;

struct Capture {
  std::string domain;
  std::string username;
  std::string password;
  std::string login_url;  // as received
};

// The domain is reduced by _safe_etld1, and the handlers treat an empty result as invalid. The
// address stays raw here, because sanitising it needs the reduced domain.
Capture capture_from(const Json& message) {
  return Capture{_safe_etld1(member(message, "domain")), member_text(message, "username"),
                 member_text(message, "password"), member_text(message, "login_url")};
}

// "WS save received for domain='example.com', has_pw=True"
std::string received_breadcrumb(const std::string& action, const Capture& capture) {
  return "WS " + action + (action == actions::save ? " received" : "") + " for domain='" +
         capture.domain + "', has_pw=" + (capture.password.empty() ? "False" : "True");
}

// Takes no password, so events built from it alone do not carry one; the desktop review adds it
// explicitly.
Json capture_event(const char* status, const std::string& domain, const std::string& username) {
  return Json{{"status", status}, {"domain", domain}, {"username", username}};
}

// Identifies a capture while its desktop review is open. The address is left out, so two captures
// that differ only in login_url share one review. The password goes in as a hash, because the key
// is kept in CAPTURE_REVIEW_OPEN and travels in the event.
std::string _capture_fingerprint(const Capture& capture) {
  return corvane::to_lower(capture.domain) + "|" + _norm(capture.username) + "|" +
         _pw_hash(capture.password);
}

}  // namespace

// The tests run from cheapest to most specific: domain, password, echo of a fill, unchanged entry.
// What passes them goes to the browser, to the desktop or straight to the save. Results for the
// extension are collected in the outcome, while the desktop and save paths raise their events
// themselves through _notify.
ProtocolOutcome EngineCore::on_save(const Json& message) {
  Capture capture = capture_from(message);
  ProtocolOutcome outcome;
  _safe_log(received_breadcrumb("save", capture));
  if (capture.domain.empty()) {
    _safe_log("WS save dropped: invalid domain");
    outcome.events.push_back(
        {EngineEventKind::capture, capture_event("drop-bad-domain", "", capture.username)});
    return outcome;
  }
  if (capture.password.empty()) {
    _safe_log("WS save dropped: empty password");
    outcome.events.push_back(
        {EngineEventKind::capture, capture_event("drop-empty", capture.domain, capture.username)});
    return outcome;
  }
  const std::string login_url = sanitize_login_url_for_storage(capture.login_url, capture.domain);

  const auto sent = LAST_SENT_LOGIN.find(corvane::etld1(capture.domain));
  // All conditions must hold. The username is compared in normalised form and the password by
  // hash, as the record of the last fill holds them that way.
  const bool echoes_fill = sent != LAST_SENT_LOGIN.end() &&
                           config_.clock.time() - sent->second.time <= SQUELCH_SECONDS &&
                           _norm(capture.username) == sent->second.username_norm &&
                           _pw_hash(capture.password) == sent->second.password_hash;
  bool confirm = false;
  {
    const std::lock_guard lock(VAULT_LOCK);
    const Json* first = VAULT ? corvane::find_entry(*VAULT, capture.domain) : nullptr;
    // An echo is dropped only while the domain still has an entry. If the entry was removed after
    // the fill, the capture goes on and can be stored again.
    if (echoes_fill && first != nullptr) {
      outcome.events.push_back(
          {EngineEventKind::capture, capture_event("drop-self", capture.domain, capture.username)});
      return outcome;
    }
    if (first != nullptr) {
      // Unlike the echo test this compares exactly, so a username that differs only in case counts
      // as a change. An empty address does not: a capture without one cannot make a matching entry
      // look altered.
      if (member_text(*first, "username") == capture.username &&
          member_text(*first, "password") == capture.password &&
          (login_url.empty() || login_url == member_text(*first, "login_url"))) {
        outcome.events.push_back({EngineEventKind::capture,
                                  capture_event("no-change", capture.domain, capture.username)});
        return outcome;
      }
    }
    // Reading the setting fills in members the document lacks: a change, as far as sealing
    // is concerned.
    const std::unique_lock seal_lock(SEAL_LOCK);
    // With no document in VAULT this stays false, and the capture takes the automatic path below.
    // SEAL_LOCK is taken while VAULT_LOCK is held; keep that order.
    confirm = VAULT && _get_capture_confirm(*VAULT);
  }

  // Both locks have been released by now, so the mutation and the notifications below run without
  // them.
  if (confirm && CAPTURE_CONFIRM_UI == "browser") {
    outcome.reply = Json{{"action", "capture_review"},
                         {"domain", capture.domain},
                         {"username", capture.username},
                         {"password", capture.password},
                         {"login_url", login_url}};
    Json reported = capture_event("review-sent", capture.domain, capture.username);
    reported["has_login_url"] = !login_url.empty();
    outcome.events.push_back({EngineEventKind::capture, reported});
    // The event queued above is a copy, so the same object can be changed to describe the other
    // result. Both are prepared here because the reply is sent only after this method returns.
    reported["status"] = "review-send-failed";
    outcome.unsent_events.push_back({EngineEventKind::capture, std::move(reported)});
    outcome.unsent_breadcrumb = "WS save: failed to send capture_review to extension";
  } else if (confirm) {
    _enqueue_capture_review(capture.domain, capture.username, capture.password, login_url);
  } else {
    _finalize_capture_save(capture.domain, capture.username, capture.password, login_url, "auto");
  }
  // Must come after the branches, which read the password and take copies of their own.
  corvane::wipe_string(capture.password);
  return outcome;
}

// Serves two actions that differ in how the address is prepared and in the reply: only
// save_confirmed is answered with capture_saved.
ProtocolOutcome EngineCore::on_confirmed_capture(const Json& message) {
  const std::string action = member_text(message, "action");
  Capture capture = capture_from(message);
  ProtocolOutcome outcome;
  _safe_log(received_breadcrumb(action, capture));
  if (capture.domain.empty()) {
    _safe_log("WS " + action + " dropped: invalid domain");
    outcome.events.push_back(
        {EngineEventKind::capture, capture_event("drop-bad-domain", "", capture.username)});
    return outcome;
  }
  if (capture.password.empty()) {
    _safe_log("WS " + action + " dropped: empty password");
    outcome.events.push_back(
        {EngineEventKind::capture, capture_event("drop-empty", capture.domain, capture.username)});
    return outcome;
  }
  // "capture_confirm" hands the address over as received; the save sanitises it either way.
  const std::string login_url =
      action == actions::save_confirmed
          ? sanitize_login_url_for_storage(capture.login_url, capture.domain)
          : capture.login_url;
  _finalize_capture_save(capture.domain, capture.username, capture.password, login_url, "confirm");
  corvane::wipe_string(capture.password);
  if (action == actions::save_confirmed) {
    outcome.reply = Json{{"action", "capture_saved"}, {"domain", capture.domain}};
  }
  return outcome;
}

// Shared end of the automatic and confirmed paths, with via telling them apart in the event. The
// address is sanitised here for every caller, since capture_confirm passes it raw.
void EngineCore::_finalize_capture_save(const std::string& domain, const std::string& username,
                                        const std::string& password, const std::string& login_url,
                                        const std::string& via) {
  const std::string url = sanitize_login_url_for_storage(login_url, domain);
  if (domain.empty()) return;
  // Captures by value: the parameters are references to strings that the callers wipe or destroy
  // once this returns, while the change may be applied later.
  mutate_vault("ws-save-capture", [domain, username, password, url](Json& vault) {
    corvane::upsert_entry(vault, domain, username, password, domain);
    // Runs after the upsert, so that a new entry is there to be found. An empty address leaves the
    // stored one as it was.
    if (!url.empty()) {
      Json* first = corvane::find_entry(vault, domain);
      if (first != nullptr && (*first)["login_url"] != url) (*first)["login_url"] = url;
    }
    return true;  // every captured save writes the vault file
  });
  _safe_log("Vault mutation enqueued via capture");
  Json payload = capture_event("enqueued", domain, username);
  payload["has_login_url"] = !url.empty();
  payload["via"] = via;
  _notify(EngineEventKind::capture, payload);
}

// Offers a capture for review on the desktop, at most once at a time per fingerprint. The
// fingerprint goes out as fp_key, and capture_review_done needs it back to let the same login be
// offered again.
void EngineCore::_enqueue_capture_review(const std::string& domain, const std::string& username,
                                         const std::string& password,
                                         const std::string& login_url) {
  std::string fingerprint;
  try {
    fingerprint = _capture_fingerprint(Capture{domain, username, password, login_url});
  } catch (const std::exception&) {
    // Offered without a fingerprint: it cannot be held back while open.
  }
  if (!fingerprint.empty()) {
    const std::lock_guard lock(capture_review_mutex_);
    // A failed insert means the same review is already open, so the repeat is dropped without an
    // event. The mutex is released before _notify, so a listener may call capture_review_done at
    // once.
    if (!CAPTURE_REVIEW_OPEN.insert(fingerprint).second) return;
  }
  Json review{{"status", "review-open"}, {"domain", domain},       {"username", username},
              {"password", password},    {"login_url", login_url}, {"fp_key", fingerprint}};
  _notify(EngineEventKind::capture, review);
  corvane::wipe_password_member(review);
}

// An empty key belongs to a review offered without a fingerprint, which has nothing to release.
// Erasing an unknown key does nothing, so repeated calls are harmless.
void EngineCore::capture_review_done(const std::string& fp_key) {
  if (fp_key.empty()) return;
  const std::lock_guard lock(capture_review_mutex_);
  CAPTURE_REVIEW_OPEN.erase(fp_key);
}

// Forgets every open review at once, after which each of those logins can be offered again.
void EngineCore::clear_capture_reviews() {
  const std::lock_guard lock(capture_review_mutex_);
  CAPTURE_REVIEW_OPEN.clear();
}

}  // namespace server
