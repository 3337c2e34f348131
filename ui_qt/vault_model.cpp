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
    item->setData(row.username.isEmpty() ? row.domain
                                         : row.domain + QStringLiteral(", ") + row.username,
                  Qt::AccessibleTextRole);
    items.append(item);
  }
  // One column of many rows goes in as one insertion, not one signal per row.
  if (!items.isEmpty()) {
    insertRows(0, static_cast<int>(items.size()));
    for (int i = 0; i < items.size(); ++i) setItem(i, COL_MAIN, items[i]);
  }
}

}  // namespace desktop
