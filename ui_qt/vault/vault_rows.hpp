#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "corvane/text/json_text.hpp"

namespace server {
class Engine;
}

namespace desktop {

// One row of the Vault list: a saved login's registrable domain and trimmed user name, which
// name its account, and the text the search looks in.
struct VaultRow {
  QString domain;
  QString username;
  // The domain, user name and display name folded for the search (folded_for_search), one per
  // line; empty for a row made only to name an account.
  QString search_text{};
  bool operator==(const VaultRow& other) const {
    return domain == other.domain && username == other.username;
  }
};

// The rows of a vault document: entries with a password and a registrable domain, in stored
// order, then stably sorted by the lower-cased domain. An entry that fails is skipped alone.
std::vector<VaultRow> snapshot_vault_rows(const corvane::Json& vault);

// The rows of the engine's vault, read under its lock; none before a vault is loaded.
std::vector<VaultRow> snapshot_vault_rows(const server::Engine& engine);

// A copy of the entry that `row` was made from (the first entry giving that row), so that each
// row reveals and edits its own account; none when there is none or no vault is loaded.
std::optional<corvane::Json> entry_for_row(const server::Engine& engine, const VaultRow& row);

// How many entries the removal of the site `domain` (a registrable domain) drops.
std::size_t logins_of_site(const server::Engine& engine, const QString& domain);

}  // namespace desktop
