#pragma once

#include <filesystem>

#include "corvane/platform/platform.hpp"

namespace corvane {

// The user's home directory: HOME, else the user database. Throws std::runtime_error when
// neither names one.
std::filesystem::path home_dir(const EnvLookup& env);

// The per-user data directory that holds the vault file:
//   macOS    ~/Library/Application Support/Talvane
//   Linux    $XDG_DATA_HOME/Talvane, by default ~/.local/share/Talvane
//   Windows  %APPDATA%\Talvane
// Throws std::runtime_error when the environment names no home directory.
std::filesystem::path data_dir_for(Platform platform, const EnvLookup& env);

// The data directory of this system and user, created with its parents when missing; a failure
// to create it passes to the caller.
std::filesystem::path app_dir();

}  // namespace corvane
