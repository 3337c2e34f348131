#pragma once

#include <QString>
#include <string>

#include "corvane/secure_bytes.hpp"
#include "server/mutation_request.hpp"

namespace desktop {

// The two ways a captured login reaches the vault from the desktop.

// A captured login page as it is stored: made an http(s) address on `domain` where it can be,
// the trimmed text where not; empty stays empty.
std::string normalised_login_url(const QString& login_url, const QString& domain);

// The review dialog's Save: the user saw and edited the values, so the username is written as
// edited (empty clears it); the password only when one was typed; the login page when given.
server::Mutator review_save_mutator(std::string domain, std::string username,
                                    corvane::SecureString password, std::string login_url);

// The background save when confirmation is off: nothing the user did not type is cleared; a
// blank display name becomes the domain.
server::Mutator auto_save_mutator(std::string domain, std::string username,
                                  corvane::SecureString password, std::string login_url);

}  // namespace desktop
