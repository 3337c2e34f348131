/*
 * Builds the start-up refusal by comparing the engine's reported number with the constant compiled
 * into the UI. Only equality passes, so a newer engine is refused just like an older one.
 */
#include "ui_qt/core/hosting/api_version_check.hpp"

namespace desktop {
namespace {

// A version sent as text, such as "1" in quotes, also becomes 0, which cannot equal the expected
// 1.
long long reported_version(const corvane::Json& info) {
  const corvane::Json* version = corvane::member(info, "api_version");
  if (version == nullptr || !version->is_number_integer()) return 0;
  return version->get<long long>();
}

std::string text_or_unknown(const corvane::Json& info, const char* name) {
  const corvane::Json* value = corvane::member(info, name);
  if (value == nullptr || value->is_null()) return "?";
  return corvane::as_text(value);
}

}  // namespace

std::optional<std::string> engine_api_mismatch(const corvane::Json& engine_info) {
  const long long reported = reported_version(engine_info);
  if (reported == EXPECTED_ENGINE_API_VERSION) return std::nullopt;
  return "Talvane UI/Engine mismatch: UI expects API " +
         std::to_string(EXPECTED_ENGINE_API_VERSION) + ", engine reports " +
         std::to_string(reported) + " (engine " + text_or_unknown(engine_info, "semver") + ", " +
         text_or_unknown(engine_info, "channel") + ").";
}

}  // namespace desktop
