#pragma once

#include <string>

#include "corvane/secure_bytes.hpp"
#include "server/mutation_request.hpp"

namespace desktop {

// The changes the Vault tab asks the engine to make, as mutators for mutate_vault. Each holds
// its own copy of the password in a buffer that wipes itself when the engine drops the mutator.

// Edit: the entry that find_entry gives for `domain` takes the display name (the domain when
// empty), and the user name and password when they are non-empty; without an entry, one is
// added. Reports whether anything changed.
server::Mutator edit_entry_mutator(std::string domain, std::string display_name,
                                   std::string username, corvane::SecureString new_password);

// Add site: a new entry for `domain`, or the existing one's user name and password where given;
// then its login URL. Reports whether anything changed.
server::Mutator add_site_mutator(std::string domain, std::string username,
                                 corvane::SecureString password, std::string login_url);

// Remove site: every entry whose stored domain reduces to `domain`.
server::Mutator remove_domain_mutator(std::string domain);

}  // namespace desktop
