/*
 * Asks the system for the running program's file and derives the installation's data folder from
 * where it lies. A failed query gives an empty path, which installed_data_dir_for turns into
 * nullopt.
 */
#include "corvane/platform/install_dirs.hpp"

#include <system_error>

#if defined(__APPLE__)
#include <mach-o/dyld.h>

#include <cstdint>
#include <vector>
#elif defined(_WIN32)
#include <windows.h>

#include <iterator>
#endif

namespace corvane {

std::filesystem::path running_executable() {
#if defined(__APPLE__)
  std::uint32_t size = 0;
  // Without a buffer this call only stores the needed size.
  _NSGetExecutablePath(nullptr, &size);
  std::vector<char> buffer(size + 1, '\0');
  if (_NSGetExecutablePath(buffer.data(), &size) != 0) return {};
  return std::filesystem::path(buffer.data());
#elif defined(_WIN32)
  wchar_t buffer[MAX_PATH * 4];
  const DWORD length = GetModuleFileNameW(nullptr, buffer, static_cast<DWORD>(std::size(buffer)));
  // A length equal to the buffer size means the path was cut off.
  if (length == 0 || length == std::size(buffer)) return {};
  return std::filesystem::path(std::wstring(buffer, length));
#else
  std::error_code error;
  std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::filesystem::path() : executable;
#endif
}

std::optional<std::filesystem::path> installed_data_dir_for(
    const std::filesystem::path& executable) {
  // For "/opt/x/bin/app" this is "/opt/x/bin", and the data folder becomes "/opt/x/share/talvane".
  const std::filesystem::path bin = executable.parent_path();
  if (executable.empty() || bin.filename() != "bin") return std::nullopt;
  std::filesystem::path data = bin.parent_path() / "share" / "talvane";
  std::error_code error;
  // With the error argument, a folder that cannot be examined counts as absent instead of
  // throwing.
  if (!std::filesystem::is_directory(data, error)) return std::nullopt;
  return data;
}

std::optional<std::filesystem::path> installed_data_dir() {
  return installed_data_dir_for(running_executable());
}

}  // namespace corvane
