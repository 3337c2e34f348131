/*
 * Sorts the Vault rows by domain or by latest use. set_mode reduces its text to one of two modes
 * and invalidates the proxy, so the rows are compared again through lessThan.
 */
#include "ui_qt/vault_sort_proxy.hpp"

#include "ui_qt/last_used_map.hpp"
#include "ui_qt/vault_model.hpp"

namespace desktop {

VaultSortProxy::VaultSortProxy(const LastUsedMap& last_used, QObject* parent)
    : QSortFilterProxyModel(parent), last_used_(last_used) {
  setDynamicSortFilter(true);
  setSortCaseSensitivity(Qt::CaseInsensitive);
}

void VaultSortProxy::set_mode(const QString& mode) {
  const QString wanted = mode.trimmed().toLower();
  mode_ = wanted == QStringLiteral("used") || wanted == QStringLiteral("last_used")
              ? QStringLiteral("used")
              : QStringLiteral("alpha");
  invalidate();
}

bool VaultSortProxy::lessThan(const QModelIndex& left, const QModelIndex& right) const {
  if (mode_ == QStringLiteral("used")) {
    const double used_a = last_used_.last_used(left.data(VaultModel::ROLE_DOMAIN).toString());
    const double used_b = last_used_.last_used(right.data(VaultModel::ROLE_DOMAIN).toString());
    // The later time counts as "less", so an ascending sort puts a site used at 200 before one
    // used at 100. Equal times fall through to the domain.
    if (used_a != used_b) return used_a > used_b;
  }
  return left.data(VaultModel::ROLE_SORT_KEY).toString() <
         right.data(VaultModel::ROLE_SORT_KEY).toString();
}

}  // namespace desktop
