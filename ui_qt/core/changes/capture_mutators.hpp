#pragma once

#include <QString>
#include <string>

#include "corvane/crypto/secure_bytes.hpp"
#include "server/vault/mutation_request.hpp"

namespace desktop {

// The two ways a captured login reaches the vault from the desktop.

// A captured login page as it is stored: made an http(s) address on `domain` where it can be,
// the trimmed text where not; empty stays empty.
std::string normalised_login_url(const QString& login_url, const QString& domain);

// The review dialog's Save: the login as the user edited it goes into its own account (see
// save_login_mutator); the password only when one was typed; the login page when given.
server::Mutator review_save_mutator(std::string domain, std::string username,
                                    corvane::SecureString password, std::string login_url);

// The background save when confirmation is off: the same, and a blank display name becomes the
// domain.
server::Mutator auto_save_mutator(std::string domain, std::string username,
                                  corvane::SecureString password, std::string login_url);

}  // namespace desktop
