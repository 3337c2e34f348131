#pragma once

#include <string>

#include "corvane/crypto/secure_bytes.hpp"
#include "server/vault/mutation_request.hpp"

namespace desktop {

// The changes the desktop asks the engine to make, as mutators for mutate_vault. Each holds its
// own copy of the password in a buffer that wipes itself when the engine drops the mutator.

// A login that reaches the vault from the desktop: "Add site", or a captured login.
struct LoginToSave {
  std::string domain;
  std::string username;
  corvane::SecureString password;  // empty: the saved password stays
  std::string login_url;           // empty: the saved login page stays
  std::string display_name = {};   // a new entry's; empty: the domain
};

// Saves `login` into its own account: the entry of the same site and user name, else the site's
// entry that has no user name yet (which takes this one), else a new entry, so that a second
// account never replaces the first. With `fills_blank_display_name` a blank display name becomes
// the domain. Reports whether anything changed.
server::Mutator save_login_mutator(LoginToSave login, bool fills_blank_display_name);

// Edit: the account (`domain`, `account_username`) takes the display name (the domain when
// empty), and the user name and password when they are non-empty; without that account, one is
// added. Reports whether anything changed.
server::Mutator edit_entry_mutator(std::string domain, std::string account_username,
                                   std::string display_name, std::string username,
                                   corvane::SecureString new_password);

// Remove site: every entry whose stored domain reduces to `domain`.
server::Mutator remove_domain_mutator(std::string domain);

}  // namespace desktop
