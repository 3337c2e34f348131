/*
 * Builds the vault changes that store a captured login, one for a reviewed save and one for an
 * automatic save. Both wrap the login in a shared Capture and return the same function, which
 * finds or creates the domain's entry and reports whether it altered the vault. Two flags make the
 * difference: a reviewed save may empty the username, an automatic one fills in a blank display
 * name.
 */
#include "ui_qt/capture_mutators.hpp"

#include <memory>

#include "corvane/vault_document.hpp"
#include "server/site_identity.hpp"
#include "ui_qt/entry_fields.hpp"

namespace desktop {
namespace {

using corvane::Json;



bool blank(const std::string& text) {
  return text.find_first_not_of(" \t\r\n") == std::string::npos;
}

struct Capture {
  std::string domain;
  std::string username;
  corvane::SecureString password;
  std::string login_url;
  bool clears_username;
  bool fills_display_name;
};

server::Mutator capture_mutator(std::shared_ptr<const Capture> capture) {
  // Copies of this function share one Capture, so copying it does not duplicate the password held
  // there.
  return [capture](Json& vault) {
    const Capture& c = *capture;
    const std::string password(c.password.begin(), c.password.end());
    bool changed = false;
    Json* entry = corvane::find_entry(vault, c.domain);
    if (entry == nullptr) {
      corvane::upsert_entry(vault, c.domain, c.username, password, c.domain);
      entry = corvane::find_entry(vault, c.domain);
      changed = true;
    } else {
      // An empty username clears the stored one only in a reviewed save; in an automatic save, ""
      // leaves a stored "user1" as it is.
      if (c.clears_username || !c.username.empty()) {
        changed = set_if_differs(*entry, "username", c.username) || changed;
      }
      // The call stands left of || so that it runs even when changed is already true; turned
      // round, a new username would keep the new password from being stored.
      if (!password.empty()) changed = set_if_differs(*entry, "password", password) || changed;
    }
    if (entry == nullptr) return changed;
    if (!c.login_url.empty()) changed = set_if_differs(*entry, "login_url", c.login_url) || changed;
    if (c.fills_display_name && blank(entry_text(*entry, "display_name"))) {
      (*entry)["display_name"] = c.domain;
      changed = true;
    }
    return changed;
  };
}

}  // namespace

// An address that cannot be normalised is kept in its trimmed form. An empty one stays empty,
// which the mutators take as no change to login_url.
std::string normalised_login_url(const QString& login_url, const QString& domain) {
  const std::string trimmed = login_url.trimmed().toStdString();
  if (trimmed.empty()) return trimmed;
  try {
    return server::ensure_http_url(trimmed, domain.toStdString());
  } catch (const std::exception&) {
    return trimmed;
  }
}

server::Mutator review_save_mutator(std::string domain, std::string username,
                                    corvane::SecureString password, std::string login_url) {
  return capture_mutator(std::make_shared<const Capture>(Capture{
      std::move(domain), std::move(username), std::move(password), std::move(login_url),
      /*clears_username=*/true, /*fills_display_name=*/false}));
}

server::Mutator auto_save_mutator(std::string domain, std::string username,
                                  corvane::SecureString password, std::string login_url) {
  return capture_mutator(std::make_shared<const Capture>(Capture{
      std::move(domain), std::move(username), std::move(password), std::move(login_url),
      /*clears_username=*/false, /*fills_display_name=*/true}));
}

}  // namespace desktop
