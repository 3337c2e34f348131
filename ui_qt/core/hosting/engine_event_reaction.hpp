#pragma once

#include <QString>
#include <optional>

#include "ui_qt/core/hosting/engine_event.hpp"
#include "ui_qt/core/toast_kind.hpp"

namespace desktop {

struct StatusDotLook {
  QString colour;
  QString tooltip;
  bool operator==(const StatusDotLook&) const = default;
};

struct ToastRequest {
  QString text;
  ToastKind kind = ToastKind::info;
  int ms = 0;
  bool operator==(const ToastRequest&) const = default;
};

// What the window does about one engine event: recolour the extension status dot, show a
// toast, mark a site as just used, reload views. Empty for events the window ignores.
struct EngineEventReaction {
  std::optional<StatusDotLook> status_dot;
  std::optional<ToastRequest> toast;
  std::optional<QString> used_domain;
  bool reload_vault = false;
  bool reload_collections = false;
};

inline const StatusDotLook STATUS_DOT_INITIAL{"#ffaa00", "Local extension status"};

// `extension_ready`: whether the engine now has an extension connected that has proved it holds
// the keys; the status dot shows that, never a connection that has merely opened.
EngineEventReaction reaction_to_engine_event(const EngineEvent& evt, bool collections_tab_current,
                                             bool extension_ready);

}  // namespace desktop
