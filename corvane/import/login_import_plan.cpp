/*
 * Sorts each imported login into one of three outcomes, to save, already saved or in conflict,
 * without changing the vault. Logins with a user name go first, and each login is checked against
 * earlier rows for the same account before the index is asked which vault entry it would go into.
 * The plan refers to logins by position, so it is meaningful only alongside the same CsvLogins.
 */
#include "corvane/import/login_import_plan.hpp"

#include <algorithm>
#include <map>
#include <numeric>
#include <set>
#include <string_view>
#include <utility>

#include "corvane/text/unicode_text.hpp"

namespace corvane {
namespace {

// The view points into the entry, so the vault must outlive it. A missing or non-string password
// reads as empty, which makes the login new.
std::string_view saved_password(const Json& entry) {
  const auto it = entry.find("password");
  return it != entry.end() && it->is_string() ? std::string_view(it->get_ref<const std::string&>())
                                              : std::string_view();
}

}  // namespace

LoginImportPlan plan_login_import(const Json& vault, const CsvLogins& csv) {
  return plan_login_import(vault, csv, AccountIndex(vault));
}

LoginImportPlan plan_login_import(const Json& vault, const CsvLogins& csv,
                                  const AccountIndex& accounts) {
  const ImportedLogins& logins = csv.logins;
  LoginImportPlan plan;
  plan.skipped = csv.skipped;
  std::vector<std::size_t> order(logins.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_partition(order.begin(), order.end(),
                        [&logins](std::size_t i) { return !logins[i].username.empty(); });

  // The password that each account met so far leaves saved, for a later login of the same one.
  std::map<std::pair<std::string, std::string>, std::string_view> left_saved;
  std::set<std::size_t> filled;  // entries without a user name that an earlier login fills
  for (const std::size_t i : order) {
    const ImportedLogin& login = logins[i];
    const std::string_view password(login.password.data(), login.password.size());
    const auto [earlier, first] = left_saved.try_emplace({login.site, login.username}, password);
    if (!first) {
      if (earlier->second == password) {
        ++plan.already_saved;
      } else {
        plan.conflicts.push_back({login.site, login.username});
      }
      continue;
    }
    const std::optional<std::size_t> position =
        accounts.entry_to_update(login.site, login.username);
    if (!position || filled.contains(*position)) {
      plan.new_logins.push_back(i);
      continue;
    }
    const Json& entry = vault.at("entries")[*position];
    const std::string_view saved = saved_password(entry);
    const bool same_account = trim(member_text(entry, "username")) == login.username;
    if (saved == password && same_account) {
      ++plan.already_saved;
    } else if (saved.empty() || saved == password) {
      plan.new_logins.push_back(i);
      // Claims the entry, so that a later login matched to it is planned as new.
      if (!same_account) filled.insert(*position);
    } else {
      plan.conflicts.push_back({login.site, login.username});
      // The vault's password stays, so later rows are compared with it: with "a" saved and rows
      // "b" then "a", the first is a conflict and the second counts as already saved.
      earlier->second = saved;
    }
  }
  return plan;
}

}  // namespace corvane
