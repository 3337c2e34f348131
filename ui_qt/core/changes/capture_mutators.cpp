/*
 * Turns a captured login into a mutator for the vault. Both savers hand their arguments to
 * save_login_mutator and differ only in the flag for blank display names. Neither tidies the login
 * page, so a caller who wants that runs normalised_login_url first.
 */
#include "ui_qt/core/changes/capture_mutators.hpp"

#include "server/login/site_identity.hpp"
#include "ui_qt/core/changes/vault_mutators.hpp"

namespace desktop {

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
  return save_login_mutator(
      {std::move(domain), std::move(username), std::move(password), std::move(login_url)},
      /*fills_blank_display_name=*/false);
}

server::Mutator auto_save_mutator(std::string domain, std::string username,
                                  corvane::SecureString password, std::string login_url) {
  // A new entry is given its domain as display name either way, so the flag matters for an
  // existing entry whose name is blank.
  return save_login_mutator(
      {std::move(domain), std::move(username), std::move(password), std::move(login_url)},
      /*fills_blank_display_name=*/true);
}

}  // namespace desktop
