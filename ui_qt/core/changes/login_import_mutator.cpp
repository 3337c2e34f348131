#include "ui_qt/core/changes/login_import_mutator.hpp"

#include <set>
#include <string>
#include <utility>

#include "corvane/import/login_import_plan.hpp"
#include "corvane/vault/account_index.hpp"
#include "corvane/vault/vault_document.hpp"
#include "server/login/site_identity.hpp"
#include "server/vault/collections.hpp"
#include "ui_qt/core/changes/vault_mutators.hpp"

namespace desktop {
namespace {

using corvane::Json;

std::string stored_login_url(const corvane::ImportedLogin& login) {
  if (login.login_page.empty()) return {};
  return server::sanitize_login_url_for_storage(login.login_page, login.site);
}

// Appends the login as a new entry with that id; its position.
std::size_t append_entry(Json& vault, const corvane::ImportedLogin& login,
                         const std::string& login_url, const std::string& id) {
  Json& entries = vault["entries"];
  if (!entries.is_array()) entries = Json::array();
  std::string password(login.password.begin(), login.password.end());
  entries.push_back(
      corvane::new_entry(login.site, login.username, password, login.display_name, id));
  corvane::wipe_string(password);
  if (!login_url.empty()) entries.back()["login_url"] = login_url;
  return entries.size() - 1;
}

// Puts the site into the collection of that name, made first when there is none.
bool join_collection(Json& vault, const std::string& name, const std::string& site,
                     std::int64_t now) {
  const bool made = server::_mut_create_collection(vault, name, now);
  const Json* record = server::_find_collection_by_name(vault, name);
  if (record == nullptr) return made;
  const std::string id = corvane::member_text(*record, "id");
  return server::_mut_assign_domain_to_collection(vault, site, id) || made;
}

}  // namespace

server::Mutator login_import_mutator(corvane::CsvLogins csv, std::int64_t now,
                                     std::shared_ptr<std::atomic<std::size_t>> added) {
  return [csv = std::make_shared<const corvane::CsvLogins>(std::move(csv)), now,
          added = std::move(added)](Json& vault) {
    // One index of the vault's accounts serves the plan and then the saves, which keep it true.
    corvane::AccountIndex accounts(vault);
    const corvane::LoginImportPlan plan = corvane::plan_login_import(vault, *csv, accounts);
    bool changed = false;
    std::set<std::pair<std::string, std::string>> memberships;  // collection name, site
    const std::vector<std::string> ids = corvane::new_entry_ids(plan.new_logins.size());
    auto next_id = ids.begin();
    for (const std::size_t index : plan.new_logins) {
      const corvane::ImportedLogin& login = csv->logins[index];
      const std::string login_url = stored_login_url(login);
      if (accounts.entry_to_update(login.site, login.username)) {
        // An entry without a user name takes the login, as "Add site" fills it; rare enough
        // for the save's own look-up.
        const server::Mutator fill = save_login_mutator(
            {login.site, login.username, login.password, login_url, login.display_name},
            /*fills_blank_display_name=*/false);
        changed = fill(vault) || changed;
      } else {
        // A new account, the common case: appended as "Add site" appends it, without a walk
        // over every entry per login.
        accounts.add(append_entry(vault, login, login_url, *next_id++), login.site, login.username);
        changed = true;
      }
      if (!login.collection.empty()) memberships.emplace(login.collection, login.site);
    }
    // A collection holds whole sites: each site joins once, whichever of its logins named it.
    for (const auto& [name, site] : memberships) {
      changed = join_collection(vault, name, site, now) || changed;
    }
    added->store(plan.new_logins.size());
    return changed;
  };
}

}  // namespace desktop
