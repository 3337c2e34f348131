#pragma once

#include <cstdint>

#include "corvane/text/json_text.hpp"

namespace server {

using corvane::Json;

inline constexpr std::int64_t UI_FONT_SIZE_DEFAULT = 11;
inline constexpr std::int64_t UI_FONT_SIZE_MIN = 9;
inline constexpr std::int64_t UI_FONT_SIZE_MAX = 32;

// The engine normaliser: adds the members the engine relies on (entries, settings with its
// defaults, collections, last_collection_id, ui_prefs) without changing any present value, and
// gives every entry a `collections` array. A non-object is left alone.
void _ensure_vault_shape(Json& vault);

// Settings accessors. The getters may add missing defaults to the document they are given (they
// run the normaliser) but never save it; the `_mut_` functions are mutators and return true
// exactly when they changed the document.
bool _get_capture_confirm(Json& vault);
bool _mut_set_capture_confirm(Json& vault, bool required);

// `fallback` is the engine's current UI font size (UI_FONT_SIZE), used when the stored value is
// null or not an integer.
std::int64_t _get_ui_font_size(Json& vault, std::int64_t fallback = UI_FONT_SIZE_DEFAULT);
bool _mut_set_ui_font_size(Json& vault, const Json& size,
                           std::int64_t fallback = UI_FONT_SIZE_DEFAULT);

}  // namespace server
