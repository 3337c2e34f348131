/*
 * Wraps getenv so that a variable set to empty text stays distinct from an unset one.
 */
#include "corvane/platform/platform.hpp"

#include <cstdlib>

namespace corvane {

std::optional<std::string> process_env(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

}  // namespace corvane
