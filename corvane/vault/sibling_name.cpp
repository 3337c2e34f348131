/*
 * Works out a path next to a given file that is not in use, from the file's full path, a tag and a
 * local time stamp. A candidate is refused when it or its ".bak" companion exists, and a counter
 * then changes its ending. Nothing is created here, so the name is free only at the moment of the
 * test.
 */
#include "corvane/vault/sibling_name.hpp"

#include <ctime>
#include <stdexcept>
#include <string>

namespace corvane {
namespace {

constexpr int MAX_ATTEMPTS = 1000;

std::string local_timestamp(std::int64_t unix_seconds) {
  const std::time_t time = static_cast<std::time_t>(unix_seconds);
  std::tm local{};
#if defined(_WIN32)
  localtime_s(&local, &time);
#else
  localtime_r(&time, &local);
#endif
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
  return text;
}

bool taken(const std::filesystem::path& candidate) {
  std::error_code error;
  const bool exists = std::filesystem::exists(candidate, error) ||
                      std::filesystem::exists(candidate.string() + ".bak", error);
  return exists || error;  // a failed look-up must not pass for a free name
}

}  // namespace

std::filesystem::path unused_sibling_name(const std::filesystem::path& file, std::string_view tag,
                                          std::int64_t unix_seconds) {
  const std::string base =
      file.string() + "." + std::string(tag) + "-" + local_timestamp(unix_seconds);
  std::filesystem::path candidate = base;
  // The plain name is tried first, then "-2" up to "-1000", which makes MAX_ATTEMPTS names before
  // the throw.
  for (int counter = 2; taken(candidate); ++counter) {
    // A folder that cannot be read answers "taken" for every name.
    if (counter > MAX_ATTEMPTS) throw std::runtime_error("No free name beside " + file.string());
    candidate = base + "-" + std::to_string(counter);
  }
  return candidate;
}

}  // namespace corvane
