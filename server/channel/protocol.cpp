// What the engine does with an accepted message from the extension, by its action, and the
// replies it writes. Every reply goes out in the message form with its keys in the order the
// extension expects. The actions are plain functions that return the reply and the event; only
// the sending is a loop task.
#include <algorithm>
#include <array>
#include <utility>

#include "corvane/text/unicode_text.hpp"
#include "corvane/vault/vault_document.hpp"
#include "server/channel/protocol_actions.hpp"
#include "server/engine/engine_core.hpp"
#include "server/engine/engine_loop.hpp"
#include "server/login/site_identity.hpp"
#include "server/vault/collections.hpp"
#include "server/vault/entry_mutators.hpp"
#include "server/vault/record_id.hpp"

namespace server {
namespace {

// Changes that an action asks for on the loop are applied at once, and sealed and written by the
// loop's writer once the action has answered, while the loop serves other work.
class HoldChangesWhileAnswering {
 public:
  // `held` must outlive this object, because the loop keeps only its address; dispatch() therefore
  // declares the vector outside the guard's block.
  HoldChangesWhileAnswering(EngineLoop& loop, std::vector<HeldChange>& held) : loop_(loop) {
    loop_.HELD_CHANGES = &held;
  }
  // Runs on a throwing action as well, so the loop is never left pointing at a vector that is
  // going out of scope. It resets to null and not to an earlier value, so two of these must not be
  // nested.
  ~HoldChangesWhileAnswering() { loop_.HELD_CHANGES = nullptr; }
  HoldChangesWhileAnswering(const HoldChangesWhileAnswering&) = delete;
  HoldChangesWhileAnswering& operator=(const HoldChangesWhileAnswering&) = delete;

 private:
  EngineLoop& loop_;
};

}  // namespace

using corvane::member;
using corvane::member_text;

// One row of the dispatch table: it ties an action's name to the member function that answers it.
// Every answer has the same signature, which lets dispatch() call any of them through one pointer.
struct EngineCore::ProtocolAction {
  std::string_view name;
  // Null when accepting the message, which has kept the connection alive, is the whole answer.
  ProtocolOutcome (EngineCore::*respond)(const Json& message);
  // Whether it changes the document on the loop, or reads it in a way that may fill it in.
  bool changes_vault;
};

// The pointer returned leads into a static table, so it stays valid across the suspensions of
// dispatch(). Null stands alike for a missing action, one that is not a string and a name without
// a row.
const EngineCore::ProtocolAction* EngineCore::protocol_action(const Json& message) {
  // Both capture confirmations share one handler. `pair_claim` has no row, so dispatch() drops it
  // without a reply. Keep the array size equal to the number of rows: a larger one would add rows
  // with an empty name and a null handler.
  static constexpr std::array<ProtocolAction, 11> ACTIONS{{
      {actions::ping, nullptr, false},
      {actions::save, &EngineCore::on_save, true},
      {actions::save_confirmed, &EngineCore::on_confirmed_capture, false},
      {actions::capture_confirm, &EngineCore::on_confirmed_capture, false},
      {actions::entry_exists, &EngineCore::on_entry_exists, false},
      {actions::peek, &EngineCore::on_peek, false},
      {actions::authorize_fill, &EngineCore::on_authorize_fill, false},
      {actions::getcreds, &EngineCore::on_getcreds, false},
      {actions::collections_list, &EngineCore::on_collections_list, false},
      {actions::collections_create, &EngineCore::on_collections_create, true},
      {actions::collections_assign, &EngineCore::on_collections_assign, true},
  }};
  const Json* action = member(message, "action");
  // The reference taken below is only valid on a JSON string, so the type is settled first.
  if (action == nullptr || !action->is_string()) return nullptr;
  const std::string& name = action->get_ref<const std::string&>();
  const auto found = std::find_if(ACTIONS.begin(), ACTIONS.end(),
                                  [&](const ProtocolAction& known) { return known.name == name; });
  return found == ACTIONS.end() ? nullptr : &*found;
}

// The connection and the message are held by reference across several suspensions, so the caller
// must keep both alive until this coroutine has completed.
asio::awaitable<void> EngineCore::dispatch(EngineLoop* loop, WsConnection& connection,
                                           const Json& message) {
  const ProtocolAction* action = protocol_action(message);
  // An unknown action and a ping end the same way: no reply, no event and no wait for the writer.
  if (action == nullptr || action->respond == nullptr) co_return;
  // Such an action writes to the document on the loop: it first lets the writer finish sealing
  // what came before, so that the loop never waits for the document.
  if (action->changes_vault) co_await loop->writer_caught_up();
  // Filled while the guard below exists and read after it is gone, hence declared out here.
  std::vector<HeldChange> held;
  ProtocolOutcome outcome;
  {
    const HoldChangesWhileAnswering holding(*loop, held);
    // The action is a plain call without a suspension, so no other coroutine of the loop can run
    // while the loop points at `held` and have its changes collected here by mistake.
    outcome = (this->*action->respond)(message);
  }
  // The changes are on disk, and each announced, before the reply that reports them: one image
  // holds them all.
  const auto first_change = std::find_if(held.begin(), held.end(),
                                         [](const HeldChange& change) { return change.changed; });
  // Nothing is written when no held change altered the document. Otherwise one write covers them
  // all under the description of the first real change: if `collections-create` changed something
  // and `collections-last` did too, the write goes by the first one's description.
  if (first_change != held.end()) {
    co_await seal_and_write_off_loop(loop, first_change->description);
  }
  // One event goes out for each held change, whether or not its `changed` flag is set, and before
  // the reply is sent.
  for ([[maybe_unused]] const HeldChange& change : held) _notify(EngineEventKind::vault_changed);
  bool sent = true;
  // An outcome with neither form of reply sends nothing and leaves `sent` true, so its ordinary
  // events are still raised.
  if (outcome.reply_text || outcome.reply) {
    // The message's own counter is passed to the signing functions to tie the reply to its
    // request; without a counter, they get nullopt.
    const Json* counter = member(message, "counter");
    const std::optional<std::int64_t> reply_to =
        counter != nullptr ? corvane::as_integer(*counter) : std::nullopt;
    // Ready-made text takes precedence over a JSON reply. Only the reply is moved out of the
    // outcome here; its events and breadcrumb are still needed below.
    std::string signed_reply = outcome.reply_text
                                   ? signed_text(loop, std::move(*outcome.reply_text), reply_to)
                                   : signed_message(loop, std::move(*outcome.reply), reply_to);
    sent = co_await connection.send_text(std::move(signed_reply));
  }
  if (!sent && !outcome.unsent_breadcrumb.empty()) _safe_log(outcome.unsent_breadcrumb);
  // A reply that did not reach the connection swaps the event list, so listeners are not told of
  // an answer the extension never got.
  for (const ProtocolEvent& event : sent ? outcome.events : outcome.unsent_events) {
    _notify(event.kind, event.payload);
  }
}

// Compares normalised forms on both sides. An empty username asks whether the site has any entry
// at all, so a site with one entry for "ann" answers true to "" and false to "bob".
bool EngineCore::vault_has_entry(const std::string& domain, const std::string& username) {
  const std::string site = _norm(domain);
  if (site.empty()) return false;
  const std::string wanted = _norm(username);
  // Held to the end: the positions are a reference into the index and count places in the entries
  // array, so neither may change before the search is over.
  const std::lock_guard lock(VAULT_LOCK);
  const std::vector<std::size_t>& positions = site_index_.entries_of(VAULT, site);
  // The document is dereferenced only past this point, once the index has named at least one
  // entry.
  if (positions.empty()) return false;
  if (wanted.empty()) return true;
  const Json& entries = std::as_const(*VAULT).at("entries");
  return std::any_of(positions.begin(), positions.end(), [&](std::size_t position) {
    return _norm(member(entries[position], "username")) == wanted;
  });
}

ProtocolOutcome EngineCore::on_entry_exists(const Json& message) {
  // The domain is reduced first, and the reply carries the reduced form, not what the message
  // held. An unusable domain becomes empty and answers `exists: false` without a search.
  const std::string domain = _safe_etld1(member(message, "domain"));
  const std::string username = member_text(message, "username");
  const bool exists = !domain.empty() && vault_has_entry(domain, username);
  // Echoed as whatever JSON value it was, or null when absent, whereas on_peek() turns it into
  // text.
  const Json* req_id = member(message, "req_id");
  return {Json{{"action", "entry_exists_result"},
               {"req_id", req_id ? *req_id : Json(nullptr)},
               {"domain", domain},
               {"username", username},
               {"exists", exists}}};
}

ProtocolOutcome EngineCore::on_peek(const Json& message) {
  const std::string domain = _safe_etld1(member(message, "domain"));
  const std::string req_id = member_text(message, "req_id");
  // A bad domain still gets a reply with an empty list, so the request is answered, and the event
  // records why.
  if (domain.empty()) {
    return {Json{{"action", "peek_result"}, {"req_id", req_id}, {"items", Json::array()}},
            {ProtocolEvent{EngineEventKind::peek,
                           {{"status", "drop-bad-domain"}, {"domain", ""}, {"count", 0}}}}};
  }
  // The answer is written as text around the site's kept items; its form never changes.
  std::string reply = R"({"action": "peek_result", "req_id": )";
  // The id comes from the message, so it has to be escaped before it joins hand-built JSON. With
  // id "7" and no items the finished text is {"action": "peek_result", "req_id": "7", "items":
  // []}.
  corvane::append_json_string(reply, req_id, corvane::MESSAGE_FORM.ascii_only);
  reply += R"(, "items": )";
  std::size_t count = 0;
  {
    // The kept items are a reference shared under the lock, so text and count are copied out
    // before it is released. The document's revision is part of the lookup, which ties the kept
    // text to the state it was written from.
    const std::lock_guard lock(VAULT_LOCK);
    const PeekItems& items =
        peek_items_.of(VAULT.revision(), domain, [&] { return write_peek_items(domain); });
    reply += items.text;
    count = items.count;
  }
  reply += '}';
  ProtocolOutcome outcome{
      std::nullopt,
      {ProtocolEvent{EngineEventKind::peek,
                     {{"status", "ok"}, {"domain", domain}, {"count", count}}}}};
  // With `reply` left empty, dispatch() signs this text as it stands and does not serialise a JSON
  // value again.
  outcome.reply_text = std::move(reply);
  return outcome;
}

// Takes no lock itself: the caller must hold VAULT_LOCK, as on_peek() does. The password is only
// tested for presence and never put into an item.
PeekItems EngineCore::write_peek_items(const std::string& domain) {
  Json items = Json::array();
  try {
    const std::vector<std::size_t>& positions = site_index_.entries_of(VAULT, _norm(domain));
    if (!positions.empty()) {
      const Json& entries = std::as_const(*VAULT).at("entries");
      for (const std::size_t position : positions) {
        const Json& entry = entries[position];
        // Entries without a password are neither listed nor counted: three entries with one
        // lacking a password give a count of 2.
        if (member_text(entry, "password").empty()) continue;
        const std::string username = member_text(entry, "username");
        const std::string display = member_text(entry, "display_name");
        // An entry without a display name shows the domain. The record id is computed from the
        // normalised username, while the username itself is sent as stored.
        items.push_back(Json{{"username", username},
                             {"display", display.empty() ? domain : display},
                             {"record_id", _compute_record_id(domain, _norm(username))}});
      }
    }
  } catch (const std::exception&) {
    // The items gathered so far are the answer.
  }
  return PeekItems{corvane::to_json_text(items, corvane::MESSAGE_FORM), items.size()};
}

ProtocolOutcome EngineCore::on_collections_list(const Json& message) {
  const std::string req_id = member_text(message, "req_id");
  Json items = Json::array();
  std::string last_cid;
  {
    // Without a document the reply is still a normal one, with an empty list and an empty
    // `last_cid`.
    const std::lock_guard lock(VAULT_LOCK);
    if (VAULT) {
      for (const Json& collection : _get_collections(*VAULT)) {
        const std::string id = member_text(collection, "id");
        const std::string name = member_text(collection, "name");
        items.push_back(Json{{"id", id},
                             {"name", name.empty() ? "(unnamed)" : name},
                             {"count", _count_members(*VAULT, id)}});
      }
      last_cid = _get_last_cid(*VAULT);
    }
  }
  // Taken before the list is moved into the reply, since the event built after it needs the
  // number.
  const std::size_t count = items.size();
  return {Json{{"action", "collections_list_result"},
               {"req_id", req_id},
               {"items", std::move(items)},
               {"last_cid", last_cid}},
          {ProtocolEvent{EngineEventKind::collections, {{"status", "listed"}, {"count", count}}}}};
}

// A name that is empty after trimming changes nothing and is acknowledged with `ok` false and the
// status "create-failed".
ProtocolOutcome EngineCore::on_collections_create(const Json& message) {
  const std::string name = corvane::trim(member_text(message, "name"));
  const std::string req_id = member_text(message, "req_id");
  Json collection = Json::object();
  if (!name.empty()) {
    const std::int64_t now = corvane::unix_seconds(config_.clock);
    // The mutator captures by value, so it does not depend on this call's locals.
    mutate_vault("collections-create", Mutator::beside_entry_sites([name, now](Json& vault) {
                   return _mut_create_collection(vault, name, now);
                 }),
                 true);
    {
      // Success is judged by finding the name in the document afterwards, not by a result of the
      // change. The collection is copied while locked, because the pointer leads into the
      // document.
      const std::lock_guard lock(VAULT_LOCK);
      const Json* found = VAULT ? _find_collection_by_name(*VAULT, name) : nullptr;
      if (found != nullptr) collection = *found;
    }
    if (!collection.empty()) {
      const std::string id = member_text(collection, "id");
      // A second change that needs the id from the first. Both are made within the same action, so
      // dispatch() can write them as one image.
      mutate_vault("collections-last", Mutator::beside_entry_sites([id](Json& vault) {
                     return _set_last_cid(vault, id);
                   }),
                   true);
    }
  }
  const bool ok = !collection.empty();
  const std::string id = member_text(collection, "id");
  return {
      Json{{"action", "collections_ack"},
           {"op", "create"},
           {"ok", ok},
           {"collection", collection},
           {"req_id", req_id}},
      {ProtocolEvent{EngineEventKind::collections,
                     {{"status", ok ? "created" : "create-failed"}, {"name", name}, {"id", id}}}}};
}

ProtocolOutcome EngineCore::on_collections_assign(const Json& message) {
  const std::string domain = _safe_etld1(member(message, "domain"));
  const std::string collection_id = member_text(message, "collection_id");
  const std::string login_url = member_text(message, "login_url");
  const std::string req_id = member_text(message, "req_id");
  Json collection = Json::object();
  bool ok = false;
  // Both values are needed before anything is changed; otherwise the reply goes out with `ok`
  // false and an empty collection.
  if (!domain.empty() && !collection_id.empty()) {
    mutate_vault(
        "collections-assign-domain",
        [domain, collection_id](Json& vault) {
          return _mut_assign_domain_to_collection(vault, domain, collection_id);
        },
        true);
    {
      // Looked up after the change, so the reply carries the collection as it stands with the
      // domain assigned. `ok` means that a collection with this id was found.
      const std::lock_guard lock(VAULT_LOCK);
      const Json* found = VAULT ? _find_collection(*VAULT, collection_id) : nullptr;
      if (found != nullptr) {
        collection = *found;
        ok = true;
      }
    }
    mutate_vault("collections-last", Mutator::beside_entry_sites([collection_id](Json& vault) {
                   return _set_last_cid(vault, collection_id);
                 }),
                 true);
    // An empty login address means that none was given, and no change is asked for.
    if (!login_url.empty()) {
      mutate_vault(
          "collections-set-login-url",
          [domain, login_url](Json& vault) { return _mut_set_login_url(vault, domain, login_url); },
          true);
    }
  }
  // The bad domain is tested first, so it wins over a missing id. A good domain with an empty or
  // unknown collection id reports "assign-failed".
  const char* status = domain.empty() ? "assign-drop-bad-domain"
                       : ok           ? "assigned"
                                      : "assign-failed";
  return {Json{{"action", "collections_ack"},
               {"op", "assign"},
               {"ok", ok},
               {"domain", domain},
               {"collection_id", collection_id},
               {"collection", collection},
               {"req_id", req_id}},
          {ProtocolEvent{EngineEventKind::collections,
                         {{"status", status}, {"domain", domain}, {"id", collection_id}}}}};
}

}  // namespace server
