#pragma once

#include <optional>
#include <string>

#include "corvane/text/json_text.hpp"

namespace desktop {

inline constexpr int EXPECTED_ENGINE_API_VERSION = 1;

// The fatal start-up text when the engine's `engine_info` reports another interface version
// than this program speaks; nothing when they match. A missing version reads as 0.
std::optional<std::string> engine_api_mismatch(const corvane::Json& engine_info);

}  // namespace desktop
