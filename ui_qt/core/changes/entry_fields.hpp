#pragma once

#include <string>

#include "corvane/text/json_text.hpp"

namespace desktop {

// Reading and writing one text member of a vault entry.

inline std::string entry_text(const corvane::Json& entry, const char* key) {
  const auto member = entry.find(key);
  return member != entry.end() && member->is_string() ? member->get<std::string>() : std::string();
}

// Sets `key` to `value` when they differ; true when it did.
inline bool set_if_differs(corvane::Json& entry, const char* key, const std::string& value) {
  const auto member = entry.find(key);
  if (member != entry.end() && member->is_string() &&
      member->get_ref<const std::string&>() == value) {
    return false;
  }
  entry[key] = value;
  return true;
}

}  // namespace desktop
