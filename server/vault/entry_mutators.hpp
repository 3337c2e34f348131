#pragma once

#include <string>

#include "corvane/text/json_text.hpp"

namespace server {

// Gives the entry that find_entry returns for the domain this login URL, exactly as given (the
// extension chose it for the site's collection); true only when it differed.
bool _mut_set_login_url(corvane::Json& vault, const std::string& domain,
                        const std::string& login_url);

}  // namespace server
