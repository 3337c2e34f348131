/*
 * Stores a login URL on an existing entry, adding none when the lookup fails.
 */
#include "server/vault/entry_mutators.hpp"

#include "corvane/vault/vault_document.hpp"

namespace server {

bool _mut_set_login_url(corvane::Json& vault, const std::string& domain,
                        const std::string& login_url) {
  corvane::Json* entry = corvane::find_entry(vault, domain);
  if (entry == nullptr) return false;
  const auto current = entry->find("login_url");
  // An equal URL returns false, so nothing is sealed or written.
  if (current != entry->end() && *current == login_url) return false;
  (*entry)["login_url"] = login_url;
  return true;
}

}  // namespace server
