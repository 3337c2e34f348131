/*
 * Works out the per-user data directory from environment variables and creates it on request. The
 * path functions take the environment lookup as a parameter, and data_dir_for the platform too, so
 * they can be run with made-up values. app_dir binds both to the running process and alone creates
 * anything on disk.
 */
#include "corvane/platform/app_dir.hpp"

#include <stdexcept>

#if !defined(_WIN32)
#include <pwd.h>
#include <unistd.h>
#endif

namespace corvane {
namespace {

constexpr const char* APP_NAME = "Talvane";

}  // namespace

std::filesystem::path home_dir(const EnvLookup& env) {
  // An empty HOME counts as unset; used as it is, it would make the data path relative to the
  // working directory.
  if (auto home = env("HOME"); home && !home->empty()) return *home;
#if !defined(_WIN32)
  if (const passwd* entry = ::getpwuid(::getuid()); entry != nullptr && entry->pw_dir != nullptr) {
    return entry->pw_dir;
  }
#endif
  throw std::runtime_error("No home directory is known for this user");
}

std::filesystem::path data_dir_for(Platform platform, const EnvLookup& env) {
  switch (platform) {
    case Platform::macOS:
      return home_dir(env) / "Library" / "Application Support" / APP_NAME;
    case Platform::Windows: {
      if (auto appdata = env("APPDATA"); appdata && !appdata->empty()) {
        return std::filesystem::path(*appdata) / APP_NAME;
      }
      if (auto profile = env("USERPROFILE"); profile && !profile->empty()) {
        return std::filesystem::path(*profile) / "AppData" / "Roaming" / APP_NAME;
      }
      throw std::runtime_error("No application data directory is known for this user");
    }
    // Leaves the switch for the XDG lookup: an XDG_DATA_HOME of "data" is relative, so the path
    // falls back to the home directory.
    case Platform::Linux:
      break;
  }
  // Relative values of XDG_DATA_HOME are invalid by the base-directory rules and are ignored.
  if (auto xdg = env("XDG_DATA_HOME"); xdg && std::filesystem::path(*xdg).is_absolute()) {
    return std::filesystem::path(*xdg) / APP_NAME;
  }
  return home_dir(env) / ".local" / "share" / APP_NAME;
}

std::filesystem::path app_dir() {
  std::filesystem::path dir = data_dir_for(current_platform(), process_env);
  std::filesystem::create_directories(dir);
  return dir;
}

}  // namespace corvane
