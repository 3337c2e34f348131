// The engine's half of pairing: the pairing window, the effective allowlist, the pair claim, the
// user's consent to a new extension and the pairing blob. The rules themselves are in pairing.cpp.
#include <algorithm>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/post.hpp>

#include "server/engine/engine_core.hpp"
#include "server/engine/engine_loop.hpp"

namespace server {

// The window is one deadline on the monotonic clock, so a second call replaces the first and may
// shorten a window that is still open. The deadline also identifies its window: handle_pair_claim
// compares it with the one noted at a refusal, so a new deadline lets a declined extension ask
// again.
void EngineCore::enable_pairing_mode(const Json& seconds) {
  // A value that as_integer cannot convert gives 120 seconds, and anything under 10 is raised to
  // 10: a request for 3 opens the window for 10.
  std::int64_t length = corvane::as_integer(seconds).value_or(PAIRING_WINDOW_DEFAULT_SEC);
  length = std::max<std::int64_t>(length, PAIRING_WINDOW_MIN_SEC);
  PAIRING_MODE_UNTIL = config_.clock.monotonic() + static_cast<double>(length);
}

bool EngineCore::_pairing_mode_active() const {
  return config_.clock.monotonic() < PAIRING_MODE_UNTIL.load();
}

// Built anew on each call from the current secrets and the environment, so an extension approved a
// moment ago counts at the next claim without any cache to refresh.
std::set<std::string> EngineCore::_get_pair_allowlist() const {
  return effective_allowlist(*SECRETS.load(), config_.env("TL_PAIR_ALLOWLIST"));
}

PairDecision EngineCore::_pair_claim_allowed(const WsConnection& connection,
                                             const std::string& ext_id) const {
  return decide_pair_claim(connection.origin(), ext_id, _get_pair_allowlist(),
                           _pairing_mode_active());
}

std::string EngineCore::pairing_blob_b64url() const {
  return server::pairing_blob_b64url(*SECRETS.load());
}

// Opens a window only while nobody is on the allowlist, stored or from the environment. An unset
// variable means 600 seconds; a value that is no integer opens nothing.
void EngineCore::_auto_enable_pairing_on_first_run() {
  try {
    if (!_get_pair_allowlist().empty()) return;
    const Json configured = config_.env("TALVANE_FIRST_RUN_PAIRING_SEC").value_or("600");
    const std::optional<std::int64_t> seconds = corvane::as_integer(configured);
    if (!seconds) return;
    enable_pairing_mode(*seconds);
    _notify(EngineEventKind::pair, Json{{"status", "pairing_mode_auto"}, {"seconds", *seconds}});
  } catch (...) {
    // Pairing can still be opened by hand from the desktop.
  }
}

// A claim ends in a grant, in a question to the user or in a refusal. While a question is pending
// this returns without a reply, and ask_pair_consent sends it later.
asio::awaitable<void> EngineCore::handle_pair_claim(EngineLoop* loop,
                                                    std::shared_ptr<ExtensionSession> session,
                                                    const Json& message) {
  WsConnection& connection = *session->connection;
  const auto ext_member = message.find("ext_id");
  // A missing id becomes an empty text, which is_extension_id turns down, so it gets the same
  // bad_ext_id reply as a malformed one.
  const std::string ext_id = ext_member == message.end() ? "" : corvane::as_text(*ext_member);
  const PairDecision decision = is_extension_id(ext_id) ? _pair_claim_allowed(connection, ext_id)
                                                        : PairDecision{false, "bad_ext_id"};
  if (decision.allowed) {
    // The grant stands left of the || on purpose: the other way round, a session already granted
    // would skip sending. The right side keeps an earlier grant when this send fails.
    session->granted = co_await grant_pair_claim(connection, ext_id) || session->granted;
    co_return;
  }
  const std::shared_ptr<PairConsent> open = loop->PAIR_CONSENT;
  if (decision.ask_user && open && open->connection == &connection && open->ext_id == ext_id) {
    co_return;  // the same claim again: the answer to the open question answers it
  }
  const auto declined = loop->PAIR_DECLINED_IN_WINDOW.find(ext_id);
  // The map holds the deadline of the window in which the extension was declined. Declined in the
  // window ending at 500.0, it is not asked about again until the deadline changes, say to 900.0.
  const bool declined_in_this_window = declined != loop->PAIR_DECLINED_IN_WINDOW.end() &&
                                       declined->second == PAIRING_MODE_UNTIL.load();
  if (decision.ask_user && !open && !declined_in_this_window) {
    // Spawned rather than awaited, because the answer may take a minute and this handler must
    // return meanwhile. The shared session keeps the connection object alive for the question.
    asio::co_spawn(loop->context, ask_pair_consent(loop, session, ext_id), asio::detached);
    co_return;
  }
  // Another claim while the user is asked about one is refused: one question at a time.
  const Json refusal = pair_claim_refusal(decision.reason);
  co_await send_message(connection, refusal);
}

// The approval is remembered before the send, so it stands even if the reply fails and the
// extension can claim again without a question. An extension allowed only by TL_PAIR_ALLOWLIST is
// added to the stored list here too.
asio::awaitable<bool> EngineCore::grant_pair_claim(WsConnection& connection,
                                                   const std::string& ext_id) {
  remember_approved_extension(ext_id);
  // Built outside the coroutine: GCC 12 mishandles braced JSON literals in a coroutine frame.
  corvane::SecureString grant = pair_claim_grant(*SECRETS.load());
  const bool sent = co_await connection.send_text(std::string(grant.begin(), grant.end()));
  if (sent) _notify(EngineEventKind::pair, pair_granted_event());
  co_return sent;
}

// Runs one question from start to end. It publishes the PairConsent, then sleeps until
// answer_pair_consent or end_pair_consent_of settles it or the time runs out. The id is taken by
// value because this coroutine outlives the caller that spawned it.
asio::awaitable<void> EngineCore::ask_pair_consent(EngineLoop* loop,
                                                   std::shared_ptr<ExtensionSession> session,
                                                   std::string ext_id) {
  WsConnection& connection = *session->connection;
  const auto consent = std::make_shared<PairConsent>();
  // A fresh number for each question, so a late answer to an earlier one matches nothing.
  consent->request_id = ++loop->PAIR_CONSENTS_ASKED;
  consent->connection = &connection;
  consent->ext_id = ext_id;
  // Published before the first co_await, so claims handled during the program look-up already find
  // the question open.
  loop->PAIR_CONSENT = consent;
  session->awaiting_consent = true;
  // Taken before the look-up, whose time therefore counts towards the 60 seconds.
  const double deadline = config_.clock.monotonic() + PAIR_CONSENT_TIMEOUT_SEC;
  const std::string program = co_await program_of(loop, connection);
  _notify(EngineEventKind::pair, pair_consent_asked_event(consent->request_id, ext_id, program));

  // The engine's clock decides the time limit; the checks only look at it now and then.
  for (;;) {
    // Checked before the first wait, since the connection may have ended during the look-up. Each
    // wait is bounded so that the clock is read again; a timeout can be noticed up to about one
    // interval late.
    if (consent->settled.is_set() || config_.clock.monotonic() >= deadline) break;
    co_await consent->settled.wait_for(config_.intervals.idle_check_interval);
  }
  // Cleared before any reply is awaited, so a further claim can open its own question while this
  // one is being answered.
  loop->PAIR_CONSENT.reset();
  session->awaiting_consent = false;

  const bool allowed = consent->answer.value_or(false);
  // The answer is looked at first: if the connection ends just after the user allowed it, the
  // outcome is still allowed, though nothing is granted below.
  const std::string outcome = allowed                     ? "allowed"
                              : consent->answer           ? "denied"
                              : consent->connection_ended ? "closed"
                                                          : "timed_out";
  _notify(EngineEventKind::pair, pair_consent_ended_event(consent->request_id, outcome));
  if (!allowed) {
    log_.write(LogLevel::info, "Pair claim refused: extension not approved (" + outcome + ")");
    // A denial or a timeout bars the extension for the rest of this window. A dropped connection
    // does not, so the extension may reconnect and be asked about again.
    if (!consent->connection_ended)
      loop->PAIR_DECLINED_IN_WINDOW[ext_id] = PAIRING_MODE_UNTIL.load();
  }
  // With nobody left to receive the grant, the extension is not remembered either, as that happens
  // inside grant_pair_claim.
  if (consent->connection_ended || !connection.is_open()) co_return;
  if (allowed) {
    session->granted = co_await grant_pair_claim(connection, ext_id) || session->granted;
  } else {
    const Json refusal = pair_claim_refusal("extension not approved");
    co_await send_message(connection, refusal);
  }
}

// Gives an empty text when the owner look-up throws or no process is found; the question is then
// asked without a program name.
asio::awaitable<std::string> EngineCore::program_of(EngineLoop* loop,
                                                    const WsConnection& connection) {
  PeerOwner owner;
  try {
    owner = config_.peer_owner(connection.ends());
  } catch (...) {
    co_return std::string();
  }
  // Reading every process's open files takes a while: the loop's writer thread does it.
  const std::string program = co_await asio::co_spawn(
      loop->VAULT_WRITER,
      [inode = owner.inode]() -> asio::awaitable<std::string> {
        co_return program_holding_socket(inode);
      },
      asio::use_awaitable);
  co_return program;
}

// Only flags and wakes the question; ask_pair_consent clears PAIR_CONSENT itself. The flag is set
// before the event so that the woken coroutine sees it. Questions of other connections are left
// alone.
void EngineCore::end_pair_consent_of(EngineLoop* loop, const WsConnection& connection) {
  const std::shared_ptr<PairConsent>& open = loop->PAIR_CONSENT;
  if (!open || open->connection != &connection) return;
  open->connection_ended = true;
  open->settled.set();
}

void EngineCore::answer_pair_consent(std::uint64_t request_id, bool allow) {
  const std::shared_ptr<EngineLoop> loop = WS_LOOP.load();
  if (!loop || loop->closed) return;
  // The answer is carried over to the loop, where the other code touching PAIR_CONSENT runs. There
  // the id and the settled flag are checked, so an outdated answer is dropped and the first of two
  // answers stands.
  asio::post(loop->context, [loop = loop.get(), request_id, allow] {
    const std::shared_ptr<PairConsent>& open = loop->PAIR_CONSENT;
    if (!open || open->request_id != request_id || open->settled.is_set()) return;
    open->answer = allow;
    open->settled.set();
  });
}

void EngineCore::remember_approved_extension(const std::string& ext_id) {
  const auto current = SECRETS.load();
  std::vector<std::string> approved = stored_allowlist(*current);
  if (std::find(approved.begin(), approved.end(), ext_id) != approved.end()) return;
  approved.push_back(ext_id);
  std::sort(approved.begin(), approved.end());

  // The current record is never changed in place: a copy is edited and swapped in, so code holding
  // the old pointer keeps a consistent record. The list is rewritten from the trimmed items, which
  // drops blank entries.
  corvane::Secrets updated = *current;
  updated.pair_allowlist.assign(approved.begin(), approved.end());
  auto stored = std::make_shared<const corvane::Secrets>(std::move(updated));
  SECRETS.store(stored);
  // The credential store may take seconds to answer; the loop serves the extension meanwhile.
  // One writer thread keeps the records in the order they were approved.
  secrets_writer_.post([&store = config_.credential_store, record = std::move(stored)] {
    try {
      corvane::save_secrets(
          store, record->vault_key ? corvane::ByteView(*record->vault_key) : corvane::ByteView(),
          record->ws_token.value_or(corvane::SecureString()), record->email,
          record->msg_hmac_key ? corvane::MessageKeyInput(*record->msg_hmac_key)
                               : corvane::MessageKeyInput(),
          record->pair_allowlist);
    } catch (...) {
      // The extension stays approved until the engine stops; it pairs again after a restart.
    }
  });
}

}  // namespace server
