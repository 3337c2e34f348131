#include "corvane/vault/account_index.hpp"

#include "corvane/text/unicode_text.hpp"

namespace corvane {
namespace {

// The key of an account: the domain lower-cased as the look-ups compare it, and the trimmed
// user name; a line break separates them, as neither holds one.
std::string key_of(std::string_view domain, std::string_view username) {
  const std::string_view trimmed_username = trim_view(username);
  std::string key = to_lower(domain);
  key.reserve(key.size() + 1 + trimmed_username.size());
  key += '\n';
  key += trimmed_username;
  return key;
}

}  // namespace

AccountIndex::AccountIndex(const Json& vault) {
  const auto entries = vault.find("entries");
  if (!vault.is_object() || entries == vault.end() || !entries->is_array()) return;
  first_of_account_.reserve(entries->size());
  for (std::size_t position = 0; position < entries->size(); ++position) {
    const Json& entry = (*entries)[position];
    if (!entry.is_object()) continue;
    // Stored domains are compared lower-cased but untrimmed, user names trimmed.
    first_of_account_.try_emplace(
        key_of(member_text(entry, "domain"), member_text(entry, "username")), position);
  }
}

std::optional<std::size_t> AccountIndex::account(const std::string& domain,
                                                 const std::string& username) const {
  const auto found = first_of_account_.find(key_of(trim_view(domain), username));
  if (found == first_of_account_.end()) return std::nullopt;
  return found->second;
}

std::optional<std::size_t> AccountIndex::entry_to_update(const std::string& domain,
                                                         const std::string& username) const {
  if (const auto same = account(domain, username)) return same;
  if (trim(username).empty()) return std::nullopt;
  return account(domain, "");
}

void AccountIndex::add(std::size_t position, const std::string& domain,
                       const std::string& username) {
  first_of_account_.try_emplace(key_of(trim_view(domain), username), position);
}

}  // namespace corvane
