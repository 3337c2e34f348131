/*
 * Fills in the members a vault document lacks, and reads and changes two of its settings. Getters
 * and setters look a setting up through a helper that runs the normaliser first, so even a read
 * may add defaults. Setters compare the wanted value with the stored one and fetch the writable
 * settings object only when a write is due.
 */
#include "server/vault/vault_settings.hpp"

#include <algorithm>
#include <optional>

namespace server {

using corvane::add_member_if_missing;

namespace {

// The settings object, replaced by a fresh one when a damaged document holds something else.
Json& settings_of(Json& vault) {
  // The normaliser keeps a present "settings" of another type, so the check below is still needed.
  _ensure_vault_shape(vault);
  Json& settings = vault["settings"];
  if (!settings.is_object()) settings = Json::object();
  return settings;
}

// Points into the vault, so it is valid only while that member stays in place. Null when
// "settings" is not an object or lacks the name.
const Json* stored_setting(Json& vault, const char* name) {
  _ensure_vault_shape(vault);
  const auto settings = vault.find("settings");
  if (settings == vault.end() || !settings->is_object()) return nullptr;
  const auto it = settings->find(name);
  return it == settings->end() ? nullptr : &*it;
}

std::int64_t clamp_font_size(std::int64_t size) {
  return std::clamp(size, UI_FONT_SIZE_MIN, UI_FONT_SIZE_MAX);
}

}  // namespace

void _ensure_vault_shape(Json& vault) {
  if (!vault.is_object()) return;
  add_member_if_missing(vault, "entries", Json::array());
  add_member_if_missing(vault, "settings", Json::object());
  // The member exists by now, so indexing inserts nothing. A value of another type is left as it
  // is and gets no defaults.
  if (Json& settings = vault["settings"]; settings.is_object()) {
    add_member_if_missing(settings, "ui_font_size", UI_FONT_SIZE_DEFAULT);
    add_member_if_missing(settings, "otp_reveal_edit", false);
    add_member_if_missing(settings, "capture_confirm", false);
  }
  add_member_if_missing(vault, "collections", Json::array());
  add_member_if_missing(vault, "last_collection_id", "");
  add_member_if_missing(vault, "ui_prefs", Json{{"font_size", UI_FONT_SIZE_DEFAULT}});
  if (Json& entries = vault["entries"]; entries.is_array()) {
    for (Json& entry : entries) {
      if (!entry.is_object()) continue;
      if (const auto it = entry.find("collections"); it == entry.end()) {
        add_member_if_missing(entry, "collections", Json::array());
      } else if (!it->is_array()) {
        *it = Json::array();
      }
    }
  }
}

bool _get_capture_confirm(Json& vault) {
  const Json* stored = stored_setting(vault, "capture_confirm");
  return stored != nullptr && corvane::truthy(*stored);
}

bool _mut_set_capture_confirm(Json& vault, bool required) {
  // When "settings" is not an object the getter gives false, so asking for false writes nothing,
  // while asking for true replaces the object.
  if (_get_capture_confirm(vault) == required) return false;
  settings_of(vault)["capture_confirm"] = required;
  return true;
}

std::int64_t _get_ui_font_size(Json& vault, std::int64_t fallback) {
  const Json* stored = stored_setting(vault, "ui_font_size");
  std::optional<std::int64_t> size;
  // A null is treated like a value that does not convert: size stays empty and the fallback is
  // used.
  if (stored != nullptr && !stored->is_null()) size = corvane::as_integer(*stored);
  return clamp_font_size(size.value_or(fallback));
}

bool _mut_set_ui_font_size(Json& vault, const Json& size, std::int64_t fallback) {
  const Json* stored = stored_setting(vault, "ui_font_size");
  std::optional<std::int64_t> wanted = corvane::as_integer(size);
  if (!wanted) {
    // A size that does not convert keeps the stored integer if there is one. With 40 stored,
    // wanted becomes 40, the clamp gives 32, and as 32 differs from 40 it is written.
    const bool stored_is_integer = stored != nullptr && stored->is_number_integer();
    wanted = stored_is_integer ? corvane::as_integer(*stored).value() : fallback;
  }
  const std::int64_t clamped = clamp_font_size(*wanted);
  if (stored != nullptr && *stored == Json(clamped)) return false;
  settings_of(vault)["ui_font_size"] = clamped;
  return true;
}

}  // namespace server
