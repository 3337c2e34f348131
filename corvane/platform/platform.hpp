#pragma once

#include <functional>
#include <optional>
#include <string>

namespace corvane {

// The systems the program has a form for. Platform-specific paths and command lines are plain
// functions of this value, so that each form can be checked on any system.
enum class Platform { macOS, Linux, Windows };

constexpr Platform current_platform() {
#if defined(__APPLE__)
  return Platform::macOS;
#elif defined(_WIN32)
  return Platform::Windows;
#else
  return Platform::Linux;
#endif
}

// Reads one environment variable; nullopt when it is not set.
using EnvLookup = std::function<std::optional<std::string>(const std::string&)>;
std::optional<std::string> process_env(const std::string& name);

}  // namespace corvane
