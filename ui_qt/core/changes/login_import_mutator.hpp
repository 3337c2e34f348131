#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "corvane/import/csv_logins.hpp"
#include "server/vault/mutation_request.hpp"

namespace desktop {

// Imports the logins of a CSV export in one change, so that they reach the vault file in one
// save. It plans again on the document it changes (plan_login_import), so that whatever changed
// since the user saw the summary is respected and a conflicting account keeps its password, then
// saves each new login as "Add site" does (save_login_mutator), its login page cut to what may be
// stored, and puts its site into the collection named by its folder or group: made once, and
// reused when one of that name exists. Sets `added` to the number of new logins.
server::Mutator login_import_mutator(corvane::CsvLogins csv, std::int64_t now,
                                     std::shared_ptr<std::atomic<std::size_t>> added);

}  // namespace desktop
