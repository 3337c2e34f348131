/*
 * Builds the functions that change logins in the vault document. Each builder captures its
 * arguments and returns a lambda that edits the document in place and reports whether it changed.
 * Entries are looked up inside the lambda, so the choice between updating and adding follows the
 * document as it is when the lambda runs. Saving and editing write only the fields that differ,
 * while removal rebuilds the entry list.
 */
#include "ui_qt/core/changes/vault_mutators.hpp"

#include <memory>

#include "corvane/sites/domain.hpp"
#include "corvane/text/unicode_text.hpp"
#include "corvane/vault/vault_document.hpp"
#include "ui_qt/core/changes/entry_fields.hpp"

namespace desktop {
namespace {

using corvane::Json;

// The mutator may be copied by the queue; the password stays in one wiped buffer.
using SharedSecret = std::shared_ptr<const corvane::SecureString>;

SharedSecret share(corvane::SecureString secret) {
  return std::make_shared<const corvane::SecureString>(std::move(secret));
}

std::string plain(const SharedSecret& secret) {
  return std::string(secret->begin(), secret->end());
}

}  // namespace

server::Mutator save_login_mutator(LoginToSave login, bool fills_blank_display_name) {
  return [login = std::make_shared<const LoginToSave>(std::move(login)),
          fills_blank_display_name](Json& vault) {
    const std::string password(login->password.begin(), login->password.end());
    bool changed = false;
    // A login page alone (no user name, no password) names no account: the site's first entry
    // takes it.
    const bool page_only = login->username.empty() && password.empty();
    // A login with a password but no user name is not page_only, so it takes the second look-up,
    // which also weighs the user name.
    Json* entry = page_only ? corvane::find_entry(vault, login->domain)
                            : corvane::find_entry_to_update(vault, login->domain, login->username);
    if (entry == nullptr) {
      corvane::upsert_entry(vault, login->domain, login->username, password,
                            login->display_name.empty() ? login->domain : login->display_name);
      // Looked up again because the steps below need a pointer to the new entry to add its login
      // page.
      entry = corvane::find_entry_to_update(vault, login->domain, login->username);
      changed = true;
    } else {
      if (!login->username.empty()) {
        changed = set_if_differs(*entry, "username", login->username) || changed;
      }
      // The call stands left of || so that it runs even when changed is already true. The other
      // way round, a new user name would keep the new password from being written.
      if (!password.empty()) changed = set_if_differs(*entry, "password", password) || changed;
    }
    if (entry == nullptr) return changed;
    if (!login->login_url.empty()) {
      changed = set_if_differs(*entry, "login_url", login->login_url) || changed;
    }
    // A name of spaces alone counts as blank, and so does a missing or non-text one, which
    // entry_text returns as empty.
    if (fills_blank_display_name && corvane::trim(entry_text(*entry, "display_name")).empty()) {
      (*entry)["display_name"] = login->domain;
      changed = true;
    }
    return changed;
  };
}

server::Mutator edit_entry_mutator(std::string domain, std::string account_username,
                                   std::string display_name, std::string username,
                                   corvane::SecureString new_password) {
  return [domain = std::move(domain), account_username = std::move(account_username),
          display_name = std::move(display_name), username = std::move(username),
          password = share(std::move(new_password))](Json& vault) {
    const std::string display = display_name.empty() ? domain : display_name;
    // Found by the user name the account had before the edit: to rename "ann" to "bob",
    // account_username is "ann" and username is "bob".
    Json* entry = corvane::find_account(vault, domain, account_username);
    if (entry == nullptr) {
      corvane::upsert_entry(vault, domain, username, plain(password), display);
      return true;
    }
    bool changed = set_if_differs(*entry, "display_name", display);
    if (!username.empty()) changed = set_if_differs(*entry, "username", username) || changed;
    if (!password->empty())
      changed = set_if_differs(*entry, "password", plain(password)) || changed;
    return changed;
  };
}

server::Mutator remove_domain_mutator(std::string domain) {
  return [domain = std::move(domain)](Json& vault) {
    const auto entries = vault.find("entries");
    if (entries == vault.end() || !entries->is_array()) return false;
    const std::size_t before = entries->size();
    Json kept = Json::array();
    for (Json& entry : *entries) {
      std::string site;
      try {
        const auto stored = entry.find("domain");
        if (entry.is_object() && stored != entry.end() && stored->is_string()) {
          site = corvane::etld1(stored->get_ref<const std::string&>());
        }
      } catch (const std::exception&) {
        // An entry whose domain cannot be reduced is not this site's.
      }
      // The argument is compared as given, so it must already be in the form etld1 returns. An
      // entry without a usable domain has an empty site and is kept for any non-empty argument.
      // Kept entries are moved out of the old array, which is why it is replaced even when nothing
      // matched.
      if (site != domain) kept.push_back(std::move(entry));
    }
    *entries = std::move(kept);
    // Entries are dropped or kept as they were, so a different count is the one sign of a change.
    return entries->size() != before;
  };
}

}  // namespace desktop
