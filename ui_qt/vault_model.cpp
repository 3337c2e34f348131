#include "ui_qt/vault_model.hpp"

namespace desktop {

VaultModel::VaultModel(QObject* parent) : QStandardItemModel(0, 1, parent) {
  setHorizontalHeaderLabels({QStringLiteral("Vault")});
}

void VaultModel::reload(const std::vector<VaultRow>& rows) {
  removeRows(0, rowCount());
  QList<QStandardItem*> items;
  items.reserve(static_cast<qsizetype>(rows.size()));
  for (const VaultRow& row : rows) {
    auto* item = new QStandardItem(row.domain);
    item->setEditable(false);
    item->setData(row.domain, ROLE_DOMAIN);
    item->setData(row.username, ROLE_USERNAME);
    item->setData(row.domain.toLower(), ROLE_SORT_KEY);
    item->setData(row.username.isEmpty() ? row.domain
                                         : row.domain + QStringLiteral(", ") + row.username,
                  Qt::AccessibleTextRole);
    items.append(item);
  }
  // All rows go in as one insertion: a sorting proxy above re-sorts once, not once per row.
  if (!items.isEmpty()) invisibleRootItem()->appendRows(items);
}

}  // namespace desktop
