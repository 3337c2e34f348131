#include "ui_qt/vault/vault_rows.hpp"

#include <algorithm>
#include <iterator>

#include "corvane/sites/domain.hpp"
#include "server/engine/engine.hpp"
#include "ui_qt/core/hosting/thread_result.hpp"
#include "ui_qt/vault/search_text.hpp"

namespace desktop {
namespace {

// The member `key` when it is a string, else empty.
std::string_view text_of(const corvane::Json& entry, const char* key) {
  const auto member = entry.find(key);
  if (member == entry.end() || !member->is_string()) return {};
  return member->get_ref<const std::string&>();
}

bool has_password(const corvane::Json& entry) {
  return !text_of(entry, "password").empty();
}

std::optional<VaultRow> row_of(const corvane::Json& entry) {
  if (!entry.is_object() || !has_password(entry)) return std::nullopt;
  // etld1 trims the stored domain itself; a blank one gives an empty site.
  QString site = QString::fromStdString(corvane::etld1(text_of(entry, "domain"))).trimmed();
  if (site.isEmpty()) return std::nullopt;
  const std::string_view username = text_of(entry, "username");
  const std::string_view display_name = text_of(entry, "display_name");
  VaultRow row{
      std::move(site),
      QString::fromUtf8(username.data(), static_cast<qsizetype>(username.size())).trimmed()};
  row.search_text = folded_for_search(
      row.domain + QLatin1Char('\n') + row.username + QLatin1Char('\n') +
      QString::fromUtf8(display_name.data(), static_cast<qsizetype>(display_name.size())));
  return row;
}

// Vaults of at least this many entries have their rows made on two threads: reducing every
// stored domain is most of a refill, and at start-up the window waits for its list while the
// second core is idle.
constexpr std::size_t ROWS_ON_TWO_THREADS_FROM = 4096;

// The rows of the entries from `begin` to `end`, in stored order. An entry that fails is skipped
// alone: one odd entry must not empty the whole list.
std::vector<VaultRow> rows_of_entries(const corvane::Json& entries, std::size_t begin,
                                      std::size_t end) {
  std::vector<VaultRow> rows;
  rows.reserve(end - begin);
  for (std::size_t index = begin; index < end; ++index) {
    try {
      if (auto row = row_of(entries[index])) rows.push_back(std::move(*row));
    } catch (const std::exception&) {
    }
  }
  return rows;
}

std::vector<VaultRow> rows_in_stored_order(const corvane::Json& entries) {
  const std::size_t count = entries.size();
  if (count < ROWS_ON_TWO_THREADS_FROM) return rows_of_entries(entries, 0, count);
  const std::size_t half = count / 2;
  ThreadResult<std::vector<VaultRow>> second_half(
      [&] { return rows_of_entries(entries, half, count); });
  std::vector<VaultRow> rows = rows_of_entries(entries, 0, half);
  std::vector<VaultRow> rest = second_half.take();
  rows.insert(rows.end(), std::make_move_iterator(rest.begin()),
              std::make_move_iterator(rest.end()));
  return rows;
}

}  // namespace

std::vector<VaultRow> snapshot_vault_rows(const corvane::Json& vault) {
  const auto entries = vault.find("entries");
  if (!vault.is_object() || entries == vault.end() || !entries->is_array()) return {};
  std::vector<VaultRow> rows = rows_in_stored_order(*entries);
  // Keys made once, not once per comparison.
  std::vector<std::pair<QString, std::size_t>> keys;
  keys.reserve(rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) keys.emplace_back(rows[i].domain.toLower(), i);
  std::stable_sort(keys.begin(), keys.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<VaultRow> sorted;
  sorted.reserve(rows.size());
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

std::optional<corvane::Json> entry_for_row(const server::Engine& engine, const VaultRow& row) {
  try {
    return engine.read_vault([&](const corvane::Json* vault) -> std::optional<corvane::Json> {
      if (vault == nullptr) return std::nullopt;
      const auto entries = vault->find("entries");
      if (entries == vault->end() || !entries->is_array()) return std::nullopt;
      for (const corvane::Json& entry : *entries) {
        try {
          if (row_of(entry) == row) return entry;
        } catch (const std::exception&) {
          // An entry that makes no row is not this row's.
        }
      }
      return std::nullopt;
    });
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::size_t logins_of_site(const server::Engine& engine, const QString& domain) {
  const std::string site = domain.toStdString();
  try {
    return engine.read_vault([&](const corvane::Json* vault) -> std::size_t {
      if (vault == nullptr) return 0;
      const auto entries = vault->find("entries");
      if (entries == vault->end() || !entries->is_array()) return 0;
      return static_cast<std::size_t>(
          std::count_if(entries->begin(), entries->end(), [&](const corvane::Json& entry) {
            try {
              return entry.is_object() && corvane::etld1(text_of(entry, "domain")) == site;
            } catch (const std::exception&) {
              return false;
            }
          }));
    });
  } catch (const std::exception&) {
    return 0;
  }
}

}  // namespace desktop
