/*
 * Normalises a vault document and gives access to its capture confirmation and font size settings.
 * A stored or requested font size passes through one integer conversion and then one clamp, so
 * what is returned or written lies between the minimum and the maximum. Reads normalise the
 * document first and may therefore add defaults to it. Setters write after a comparison shows a
 * difference, and report that with their result.
 */
#include "server/vault_settings.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>

#include "corvane/unicode_text.hpp"

namespace server {
namespace {

// The object must already be known to be a JSON object; the callers below check that. A present
// member is kept whatever its type, even null.
void add_if_missing(Json& object, const char* name, Json value) {
  if (!object.contains(name)) object[name] = std::move(value);
}

// The settings object, replaced by a fresh one when a damaged document holds something else.
Json& settings_of(Json& vault) {
  _ensure_vault_shape(vault);
  Json& settings = vault["settings"];
  if (!settings.is_object()) settings = Json::object();
  return settings;
}

// The pointer leads into the vault itself, so it must not be used after the settings object is
// replaced.
const Json* stored_setting(Json& vault, const char* name) {
  _ensure_vault_shape(vault);
  const auto settings = vault.find("settings");
  if (settings == vault.end() || !settings->is_object()) return nullptr;
  const auto it = settings->find(name);
  return it == settings->end() ? nullptr : &*it;
}

// Integer conversion as the settings use it: numbers are truncated toward zero, a string must
// hold a whole decimal number (surrounding blanks allowed); anything else fails. Values beyond the
// 64-bit range saturate, which the clamp afterwards makes harmless.
std::optional<std::int64_t> to_integer(const Json& value) {
  constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
  constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
  // true becomes 1, which the clamp then raises to 9.
  if (value.is_boolean()) return value.get<bool>() ? 1 : 0;
  // is_number_integer also holds for unsigned numbers, which need their own range check below.
  if (value.is_number_integer() && !value.is_number_unsigned()) return value.get<std::int64_t>();
  if (value.is_number_unsigned()) {
    // Limited before the cast, as a value above the signed maximum would otherwise turn negative.
    return static_cast<std::int64_t>(std::min<std::uint64_t>(value.get<std::uint64_t>(), kMax));
  }
  if (value.is_number_float()) {
    // 11.9 becomes 11 and -11.9 becomes -11. Infinities and NaN stay non-finite and fail on the
    // next line.
    const double d = std::trunc(value.get<double>());
    if (!std::isfinite(d)) return std::nullopt;
    // The signed maximum is not representable as a double and rounds up to 2^63, so the comparison
    // must include equality: casting 2^63 itself would be undefined.
    if (d >= static_cast<double>(kMax)) return kMax;
    if (d <= static_cast<double>(kMin)) return kMin;
    return static_cast<std::int64_t>(d);
  }
  if (!value.is_string()) return std::nullopt;
  std::string text = corvane::trim(value.get<std::string>());
  // Neither the digit test nor from_chars takes a plus sign, so "+12" is read as "12".
  if (!text.empty() && text.front() == '+') text.erase(0, 1);
  const bool negative = !text.empty() && text.front() == '-';
  std::string_view digits(text);
  if (negative) digits.remove_prefix(1);
  // Refuses an empty text, a lone sign, "12.5" and "1e3". What passes is digits alone, so
  // from_chars below can fail only by overflow.
  if (digits.empty() ||
      !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  std::int64_t magnitude = 0;
  // For "-9223372036854775808" the magnitude does not fit, and the saturated minimum is the exact
  // value.
  if (std::from_chars(digits.data(), digits.data() + digits.size(), magnitude).ec != std::errc()) {
    return negative ? kMin : kMax;
  }
  // The magnitude is at most the signed maximum, so negating it cannot overflow.
  return negative ? -magnitude : magnitude;
}

std::int64_t clamp_font_size(std::int64_t size) {
  return std::clamp(size, UI_FONT_SIZE_MIN, UI_FONT_SIZE_MAX);
}

}  // namespace

// Running it again on its own result changes nothing: members are added where missing, and a
// "collections" that is already an array is kept. Entries that are not objects are passed over.
void _ensure_vault_shape(Json& vault) {
  if (!vault.is_object()) return;
  add_if_missing(vault, "entries", Json::array());
  add_if_missing(vault, "settings", Json::object());
  if (Json& settings = vault["settings"]; settings.is_object()) {
    add_if_missing(settings, "ui_font_size", UI_FONT_SIZE_DEFAULT);
    add_if_missing(settings, "otp_reveal_edit", false);
    add_if_missing(settings, "capture_confirm", false);
  }
  add_if_missing(vault, "collections", Json::array());
  add_if_missing(vault, "last_collection_id", "");
  add_if_missing(vault, "ui_prefs", Json{{"font_size", UI_FONT_SIZE_DEFAULT}});
  if (Json& entries = vault["entries"]; entries.is_array()) {
    for (Json& entry : entries) {
      if (!entry.is_object()) continue;
      if (const auto it = entry.find("collections"); it == entry.end() || !it->is_array()) {
        entry["collections"] = Json::array();
      }
    }
  }
}

bool _get_capture_confirm(Json& vault) {
  const Json* stored = stored_setting(vault, "capture_confirm");
  return stored != nullptr && corvane::truthy(*stored);
}

bool _mut_set_capture_confirm(Json& vault, bool required) {
  // A "settings" that is not an object reads as false, so it is replaced when true is set and left
  // alone when false is.
  if (_get_capture_confirm(vault) == required) return false;
  settings_of(vault)["capture_confirm"] = required;
  return true;
}

std::int64_t _get_ui_font_size(Json& vault, std::int64_t fallback) {
  const Json* stored = stored_setting(vault, "ui_font_size");
  std::optional<std::int64_t> size;
  if (stored != nullptr && !stored->is_null()) size = to_integer(*stored);
  // The fallback is clamped as well: with null stored and a fallback of 50 the result is 32.
  return clamp_font_size(size.value_or(fallback));
}

bool _mut_set_ui_font_size(Json& vault, const Json& size, std::int64_t fallback) {
  const Json* stored = stored_setting(vault, "ui_font_size");
  std::optional<std::int64_t> wanted = to_integer(size);
  if (!wanted) {
    const bool stored_is_integer = stored != nullptr && stored->is_number_integer();
    // A request such as "abc" keeps the stored integer. With 40 stored it is clamped to 32 and
    // written, so the call returns true; with 12 stored nothing changes.
    wanted = stored_is_integer ? to_integer(*stored).value() : fallback;
  }
  const std::int64_t clamped = clamp_font_size(*wanted);
  // Compared as JSON values: a stored text "12" differs from the number 12 and is rewritten as a
  // number.
  if (stored != nullptr && *stored == Json(clamped)) return false;
  settings_of(vault)["ui_font_size"] = clamped;
  return true;
}

}  // namespace server
