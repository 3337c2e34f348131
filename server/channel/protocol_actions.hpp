#pragma once

#include <string_view>

// The actions the extension sends, each named once: the channel, the dispatcher and the actions
// themselves match on these.
namespace server::actions {

inline constexpr std::string_view pair_claim = "pair_claim";
inline constexpr std::string_view ping = "ping";
inline constexpr std::string_view save = "save";
inline constexpr std::string_view save_confirmed = "save_confirmed";
inline constexpr std::string_view capture_confirm = "capture_confirm";
inline constexpr std::string_view entry_exists = "entry_exists";
inline constexpr std::string_view peek = "peek";
inline constexpr std::string_view authorize_fill = "authorize_fill";
inline constexpr std::string_view getcreds = "getcreds";
inline constexpr std::string_view collections_list = "collections_list";
inline constexpr std::string_view collections_create = "collections_create";
inline constexpr std::string_view collections_assign = "collections_assign";

}  // namespace server::actions
