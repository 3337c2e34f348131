#include "ui_qt/capture/capture_setting.hpp"

#include "server/engine/engine.hpp"
#include "server/vault/vault_settings.hpp"

namespace desktop {

bool vault_capture_confirm(const server::Engine& engine) {
  return engine.read_vault([](const corvane::Json* vault) {
    // Only the settings are copied; the entries stay where they are.
    corvane::Json settings_only = corvane::Json::object();
    if (vault != nullptr && vault->contains("settings"))
      settings_only["settings"] = (*vault)["settings"];
    return server::_get_capture_confirm(settings_only);
  });
}

}  // namespace desktop
