#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>

namespace corvane {

// A path beside `file` that neither exists nor has a ".bak" beside it:
// "<name>.<tag>-YYYYMMDD-HHMMSS" in local time, then "-2", "-3"… while taken. Used to keep a vault
// out of the way of a save without ever taking a name that another kept vault holds.
std::filesystem::path unused_sibling_name(const std::filesystem::path& file, std::string_view tag,
                                          std::int64_t unix_seconds);

}  // namespace corvane
