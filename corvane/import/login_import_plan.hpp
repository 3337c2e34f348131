#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "corvane/import/csv_logins.hpp"
#include "corvane/text/json_text.hpp"
#include "corvane/vault/account_index.hpp"

namespace corvane {

struct SiteAccount {
  std::string site;
  std::string username;
};

// What importing a file's logins into a vault would do.
struct LoginImportPlan {
  // Indexes into the logins: those to save, in the order to save them.
  std::vector<std::size_t> new_logins;
  // Saved already with the same password.
  std::size_t already_saved = 0;
  // Saved with another password, which stays.
  std::vector<SiteAccount> conflicts;
  // Rows of the file that are no login or name no site or no password.
  std::size_t skipped = 0;
};

// Compares each login with the account it would be saved into by "Add site"'s rule
// (find_entry_to_update: the same site and user name, else the site's entry without a user
// name), looked up in an AccountIndex made once, so that the plan takes one pass over the vault
// and one over the file. No such account, or one without a password, makes the login new; the same
// password makes it saved already; another password a conflict, in which the vault's password
// stays. A user name-less entry is filled by one login at most.
//
// Logins are taken in file order, those with a user name first: saved in that order, a login
// without a user name never becomes the entry that a later one with a user name fills. A login
// for the same site and user name as an earlier one in the file is compared with what that
// earlier one leaves saved.
LoginImportPlan plan_login_import(const Json& vault, const CsvLogins& csv);
// The same with the vault's accounts already indexed, for a caller that goes on to save the new
// logins with that index.
LoginImportPlan plan_login_import(const Json& vault, const CsvLogins& csv,
                                  const AccountIndex& accounts);

}  // namespace corvane
