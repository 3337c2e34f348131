#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <unordered_map>

#include "corvane/text/json_text.hpp"

namespace corvane {

// A vault's accounts by site and user name, read in one pass, for callers that look up many
// logins at once: find_account and find_entry_to_update walk every entry per look-up, which an
// import of thousands of rows cannot afford. The answers are theirs, as positions in "entries".
// It stays true while entries are only appended and each appended one is told to `add`.
class AccountIndex {
 public:
  explicit AccountIndex(const Json& vault);

  // find_account's entry: the first whose domain and trimmed user name match.
  std::optional<std::size_t> account(const std::string& domain, const std::string& username) const;
  // find_entry_to_update's entry: the same account, else, for a user name, the site's first
  // entry without one.
  std::optional<std::size_t> entry_to_update(const std::string& domain,
                                             const std::string& username) const;
  // The entry at `position` was appended with that domain and user name.
  void add(std::size_t position, const std::string& domain, const std::string& username);

 private:
  std::unordered_map<std::string, std::size_t> first_of_account_;
};

}  // namespace corvane
