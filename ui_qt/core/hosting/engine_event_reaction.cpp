/*
 * Translates one engine event into a description of what the window should do, without touching
 * the window itself. The event's kind selects a case, which reads the status from the JSON and
 * fills in the matching fields; fields left unset ask for nothing. The two flags passed in are the
 * only window or engine state consulted.
 */
#include "ui_qt/core/hosting/engine_event_reaction.hpp"

#include "corvane/text/unicode_text.hpp"

namespace desktop {
namespace {

const StatusDotLook CONNECTED{"#35c46a", "Extension connected"};
const StatusDotLook DISCONNECTED{"#ffaa00", "Extension idle / disconnected"};

std::string normalised(const corvane::Json& evt, const char* name) {
  return corvane::to_lower(corvane::trim(corvane::member_text(evt, name)));
}

// Other statuses only trigger a fresh look at readiness: a "disconnected" event still gives the
// green dot while extension_ready holds. Nullopt asks for no change of the dot.
std::optional<StatusDotLook> status_dot_for(const std::string& status, bool extension_ready) {
  // A connection that has only opened proves nothing: anyone on the machine can open one.
  if (status.starts_with("connected")) return std::nullopt;
  return extension_ready ? CONNECTED : DISCONNECTED;
}

void react_to_collections(const std::string& status, bool collections_tab_current,
                          EngineEventReaction& reaction) {
  // Checked before the tab test, so a failure is announced even while the collections tab is
  // current.
  if (status.ends_with("failed")) {
    reaction.toast = ToastRequest{"Collection operation failed.", ToastKind::error, 2400};
    return;
  }
  if (collections_tab_current) return;
  if (status == "created") reaction.reload_collections = true;
  // An assignment also reloads the vault view, while a creation reloads the collections alone.
  if (status == "assigned") reaction.reload_collections = reaction.reload_vault = true;
}

}  // namespace

EngineEventReaction reaction_to_engine_event(const EngineEvent& event, bool collections_tab_current,
                                             bool extension_ready) {
  using server::EngineEventKind;
  EngineEventReaction reaction;
  if (!event.kind()) return reaction;
  const corvane::Json& evt = event.json();
  // Without a default case, compilers that check enum switches can point out a kind added later.
  switch (*event.kind()) {
    case EngineEventKind::ws:
      reaction.status_dot = status_dot_for(corvane::member_text(evt, "status"), extension_ready);
      break;
    case EngineEventKind::login:
      // Other login statuses neither mark the site as used nor show a toast.
      if (normalised(evt, "status") != "started") break;
      reaction.used_domain =
          QString::fromStdString(corvane::trim(corvane::member_text(evt, "domain")));
      reaction.toast =
          ToastRequest{"Logging into " + *reaction.used_domain + "…", ToastKind::info, 1500};
      break;
    case EngineEventKind::vault_save:
      if (normalised(evt, "status") != "failed") break;
      reaction.toast =
          ToastRequest{"Couldn't save vault to disk. Your latest changes may not persist.",
                       ToastKind::error, 3600};
      break;
    case EngineEventKind::vault_changed:
      reaction.reload_vault = reaction.reload_collections = true;
      break;
    case EngineEventKind::collections:
      react_to_collections(normalised(evt, "status"), collections_tab_current, reaction);
      break;
    case EngineEventKind::pair:     // the pairing question has its own listener
    case EngineEventKind::capture:  // and so has the review of captured logins
    case EngineEventKind::authorize:
    case EngineEventKind::fill:
    case EngineEventKind::peek:
      break;
  }
  return reaction;
}

}  // namespace desktop
