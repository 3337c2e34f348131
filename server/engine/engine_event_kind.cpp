/*
 * Translates event kinds to names and back through one shared table, so the two directions cannot
 * drift apart. Both lookups scan it from the front and compare exactly.
 */
#include "server/engine/engine_event_kind.hpp"

#include <algorithm>
#include <array>
#include <utility>

namespace server {
namespace {

// Each enumerator needs a row, since engine_event_name dereferences the match unchecked. Keep the
// size equal to the number of rows: a spare element would be value-initialised, and an empty name
// would then decode as ws.
constexpr std::array<std::pair<EngineEventKind, std::string_view>, 10> NAMES{{
    {EngineEventKind::ws, "ws"},
    {EngineEventKind::pair, "pair"},
    {EngineEventKind::login, "login"},
    {EngineEventKind::authorize, "authorize"},
    {EngineEventKind::fill, "fill"},
    {EngineEventKind::capture, "capture"},
    {EngineEventKind::peek, "peek"},
    {EngineEventKind::collections, "collections"},
    {EngineEventKind::vault_changed, "vault_changed"},
    {EngineEventKind::vault_save, "vault_save"},
}};

}  // namespace

std::string_view engine_event_name(EngineEventKind kind) {
  const auto named = std::find_if(NAMES.begin(), NAMES.end(),
                                  [kind](const auto& entry) { return entry.first == kind; });
  return named->second;
}

std::optional<EngineEventKind> engine_event_kind(std::string_view name) {
  const auto named = std::find_if(NAMES.begin(), NAMES.end(),
                                  [name](const auto& entry) { return entry.second == name; });
  if (named == NAMES.end()) return std::nullopt;
  return named->first;
}

}  // namespace server
