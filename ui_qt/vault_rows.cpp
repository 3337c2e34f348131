/*
 * Turns the vault's JSON into the rows of the Vault list and looks up the entry behind a domain.
 * The functions that take the engine do their work inside read_vault's callback and return copies,
 * so callers hold nothing that points into the vault. A null vault or a standard exception gives
 * them an empty result, which callers cannot tell from a vault without logins.
 */
#include "ui_qt/vault_rows.hpp"

#include <algorithm>

#include "corvane/domain.hpp"
#include "corvane/vault_document.hpp"
#include "server/engine.hpp"

namespace desktop {
namespace {

// The member `key` when it is a string, else empty.
std::string_view text_of(const corvane::Json& entry, const char* key) {
  // The result points into the entry's own string and copies nothing, so it must not outlive
  // `entry`.
  const auto member = entry.find(key);
  if (member == entry.end() || !member->is_string()) return {};
  return member->get_ref<const std::string&>();
}

bool has_password(const corvane::Json& entry) {
  return !text_of(entry, "password").empty();
}

// An entry gets a row only if it is an object with a non-empty password and a domain that gives a
// site; others are left out of the list without a message.
std::optional<VaultRow> row_of(const corvane::Json& entry) {
  if (!entry.is_object() || !has_password(entry)) return std::nullopt;
  // etld1 trims the stored domain itself; a blank one gives an empty site.
  QString site = QString::fromStdString(corvane::etld1(text_of(entry, "domain"))).trimmed();
  if (site.isEmpty()) return std::nullopt;
  const std::string_view username = text_of(entry, "username");
  return VaultRow{
      std::move(site),
      QString::fromUtf8(username.data(), static_cast<qsizetype>(username.size())).trimmed()};
}

}  // namespace

std::vector<VaultRow> snapshot_vault_rows(const corvane::Json& vault) {
  std::vector<VaultRow> rows;
  const auto entries = vault.find("entries");
  if (!vault.is_object() || entries == vault.end() || !entries->is_array()) return rows;
  rows.reserve(entries->size());
  for (const corvane::Json& entry : *entries) {
    try {
      if (auto row = row_of(entry)) rows.push_back(std::move(*row));
    } catch (const std::exception&) {
      // One odd entry must not empty the whole list.
    }
  }
  // Keys made once, not once per comparison.
  std::vector<std::pair<QString, std::size_t>> keys;
  keys.reserve(rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) keys.emplace_back(rows[i].domain.toLower(), i);
  // Each key carries its row's index, so only the small pairs move. Domains B.com, a.com, b.com
  // give keys (b.com,0), (a.com,1), (b.com,2) and the order 1, 0, 2; being stable, the sort keeps
  // logins of one site in vault order.
  std::stable_sort(keys.begin(), keys.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<VaultRow> sorted;
  sorted.reserve(rows.size());
  // Each index occurs once in `keys`, so no row is moved from twice.
  for (const auto& key : keys) sorted.push_back(std::move(rows[key.second]));
  return sorted;
}

std::vector<VaultRow> snapshot_vault_rows(const server::Engine& engine) {
  try {
    return engine.read_vault([](const corvane::Json* vault) {
      return vault != nullptr ? snapshot_vault_rows(*vault) : std::vector<VaultRow>{};
    });
  } catch (const std::exception&) {
    return {};
  }
}

std::optional<corvane::Json> _entry_for_domain(const server::Engine& engine,
                                               const QString& domain) {
  try {
    return engine.read_vault([&](const corvane::Json* vault) -> std::optional<corvane::Json> {
      if (vault == nullptr) return std::nullopt;
      const corvane::Json* entry = corvane::find_entry(*vault, domain.toStdString());
      if (entry == nullptr) return std::nullopt;
      // Copies the entry, since the pointer from find_entry leads into the vault and must not
      // leave the callback.
      return *entry;
    });
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace desktop
