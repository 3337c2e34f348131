/*
 * Sorts and filters the Vault rows between the model and the view. It holds references to the
 * model and the last-used map, so both must outlive it. A changed search filters again by itself,
 * but a change in the map does not reach it: the holder must call invalidate.
 */
#include "ui_qt/vault/vault_sort_proxy.hpp"

#include "ui_qt/vault/last_used_map.hpp"
#include "ui_qt/vault/search_text.hpp"
#include "ui_qt/vault/vault_model.hpp"

namespace desktop {

VaultSortProxy::VaultSortProxy(VaultModel& model, const LastUsedMap& last_used, QObject* parent)
    : QSortFilterProxyModel(parent), model_(model), last_used_(last_used) {
  setDynamicSortFilter(true);
  setSortCaseSensitivity(Qt::CaseInsensitive);
  setSourceModel(&model);
}

void VaultSortProxy::set_mode(const QString& mode) {
  const QString wanted = mode.trimmed().toLower();
  by_use_ = wanted == QStringLiteral("used") || wanted == QStringLiteral("last_used");
  invalidate();
}

QString VaultSortProxy::mode() const {
  return by_use_ ? QStringLiteral("used") : QStringLiteral("alpha");
}

void VaultSortProxy::set_search(const QString& text) {
  QString folded = folded_for_search(text.trimmed());
  // Comparing folded texts spares a new filter pass when only case, accents or outer blanks
  // changed, as from "Zoë" to "zoe ".
  if (folded == search_) return;
  search_ = std::move(folded);
  invalidateFilter();
}

bool VaultSortProxy::filterAcceptsRow(int source_row, const QModelIndex&) const {
  return search_.isEmpty() || model_.search_text(source_row).contains(search_);
}

bool VaultSortProxy::lessThan(const QModelIndex& left, const QModelIndex& right) const {
  if (by_use_) {
    const double used_a = last_used_.last_used(left.data(VaultModel::ROLE_DOMAIN).toString());
    const double used_b = last_used_.last_used(right.data(VaultModel::ROLE_DOMAIN).toString());
    // The larger value sorts first, so ascending order already means most recent first; equal
    // values fall through to A–Z.
    if (used_a != used_b) return used_a > used_b;
  }
  // lessThan receives source indexes, so their rows can be used on the model directly.
  return model_.sort_key(left.row()) < model_.sort_key(right.row());
}

}  // namespace desktop
