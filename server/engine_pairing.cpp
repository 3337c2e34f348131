// The engine's half of pairing: the pairing window, the effective allowlist, the pair claim and
// the pairing blob. The rules themselves are in pairing.cpp.
#include <algorithm>

#include "server/engine.hpp"
#include "server/engine_loop.hpp"

namespace server {

void Engine::enable_pairing_mode(const Json& seconds) {
  std::int64_t length = corvane::as_integer(seconds).value_or(PAIRING_WINDOW_DEFAULT_SEC);
  length = std::max<std::int64_t>(length, PAIRING_WINDOW_MIN_SEC);
  PAIRING_MODE_UNTIL = config_.clock.monotonic() + static_cast<double>(length);
}

bool Engine::_pairing_mode_active() const {
  return config_.clock.monotonic() < PAIRING_MODE_UNTIL.load();
}

std::set<std::string> Engine::_get_pair_allowlist() const {
  return effective_allowlist(*SECRETS.load(), config_.env("TL_PAIR_ALLOWLIST"));
}

PairDecision Engine::_pair_claim_allowed(const WsConnection& connection,
                                         const std::string& ext_id) const {
  return decide_pair_claim(connection.origin(), ext_id, _get_pair_allowlist(),
                           _pairing_mode_active());
}

std::string Engine::pairing_blob_b64url() const {
  return server::pairing_blob_b64url(*SECRETS.load());
}

void Engine::_auto_enable_pairing_on_first_run() {
  try {
    if (!_get_pair_allowlist().empty()) return;
    const Json configured = config_.env("TALVANE_FIRST_RUN_PAIRING_SEC").value_or("600");
    const std::optional<std::int64_t> seconds = corvane::as_integer(configured);
    if (!seconds) return;
    enable_pairing_mode(*seconds);
    _notify("pair", Json{{"status", "pairing_mode_auto"}, {"seconds", *seconds}});
  } catch (...) {
    // Pairing can still be opened by hand from the desktop.
  }
}

asio::awaitable<bool> Engine::handle_pair_claim(WsConnection& connection, const Json& message) {
  const auto ext_member = message.find("ext_id");
  const std::string ext_id = ext_member == message.end() ? "" : corvane::as_text(*ext_member);
  const PairDecision decision = is_extension_id(ext_id) ? _pair_claim_allowed(connection, ext_id)
                                                        : PairDecision{false, "bad_ext_id"};
  if (!decision.allowed) {
    const Json refusal = pair_claim_refusal(decision.reason);
    co_await send_message(connection, refusal);
    co_return false;
  }
  remember_approved_extension(ext_id);
  // Built outside the coroutine: GCC 12 mishandles braced JSON literals in a coroutine frame.
  corvane::SecureString grant = pair_claim_grant(*SECRETS.load());
  const bool sent = co_await connection.send_text(std::string(grant.begin(), grant.end()));
  if (sent) _notify("pair", pair_granted_event());
  co_return sent;
}

void Engine::remember_approved_extension(const std::string& ext_id) {
  const auto current = SECRETS.load();
  std::vector<std::string> approved = stored_allowlist(*current);
  if (std::find(approved.begin(), approved.end(), ext_id) != approved.end()) return;
  approved.push_back(ext_id);
  std::sort(approved.begin(), approved.end());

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
