#include "ui_qt/core/hosting/engine_event_reaction.hpp"

#include "corvane/text/unicode_text.hpp"

namespace desktop {
namespace {

const StatusDotLook CONNECTED{"#35c46a", "Extension connected"};
const StatusDotLook DISCONNECTED{"#ffaa00", "Extension idle / disconnected"};

std::string normalised(const corvane::Json& evt, const char* name) {
  return corvane::to_lower(corvane::trim(corvane::member_text(evt, name)));
}

std::optional<StatusDotLook> status_dot_for(const std::string& status, bool extension_ready) {
  // A connection that has only opened proves nothing: anyone on the machine can open one.
  if (status.starts_with("connected")) return std::nullopt;
  return extension_ready ? CONNECTED : DISCONNECTED;
}

void react_to_collections(const std::string& status, bool collections_tab_current,
                          EngineEventReaction& reaction) {
  if (status.ends_with("failed")) {
    reaction.toast = ToastRequest{"Collection operation failed.", ToastKind::error, 2400};
    return;
  }
  if (collections_tab_current) return;
  if (status == "created") reaction.reload_collections = true;
  if (status == "assigned") reaction.reload_collections = reaction.reload_vault = true;
}

}  // namespace

EngineEventReaction reaction_to_engine_event(const corvane::Json& evt, bool collections_tab_current,
                                             bool extension_ready) {
  EngineEventReaction reaction;
  if (!evt.is_object()) return reaction;
  const std::string name = normalised(evt, "evt");
  if (name == "ws") {
    reaction.status_dot = status_dot_for(corvane::member_text(evt, "status"), extension_ready);
  } else if (name == "login") {
    if (normalised(evt, "status") != "started") return reaction;
    const QString domain =
        QString::fromStdString(corvane::trim(corvane::member_text(evt, "domain")));
    reaction.toast = ToastRequest{"Logging into " + domain + "…", ToastKind::info, 1500};
    reaction.used_domain = domain;
  } else if (name == "vault_save") {
    if (normalised(evt, "status") != "failed") return reaction;
    reaction.toast =
        ToastRequest{"Couldn't save vault to disk. Your latest changes may not persist.",
                     ToastKind::error, 3600};
  } else if (name == "vault_changed") {
    reaction.reload_vault = reaction.reload_collections = true;
  } else if (name == "collections") {
    react_to_collections(normalised(evt, "status"), collections_tab_current, reaction);
  }
  return reaction;
}

}  // namespace desktop
