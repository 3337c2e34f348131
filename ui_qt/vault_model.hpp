#pragma once

#include <QStandardItemModel>
#include <vector>

#include "ui_qt/vault_rows.hpp"

namespace desktop {

// The Vault list's rows: one column, one non-editable item per saved login, showing the
// registrable domain and carrying it and the user name in roles. The accessible text of a row
// names both, since the delegate paints the user name where no screen reader can read it.
class VaultModel : public QStandardItemModel {
  Q_OBJECT
 public:
  static constexpr int COL_MAIN = 0;
  static constexpr int ROLE_DOMAIN = Qt::UserRole;
  static constexpr int ROLE_USERNAME = Qt::UserRole + 1;
  // The lower-cased domain, made once per row so that sorting allocates nothing.
  static constexpr int ROLE_SORT_KEY = Qt::UserRole + 2;

  explicit VaultModel(QObject* parent = nullptr);

  // No row is editable.
  Qt::ItemFlags flags(const QModelIndex& index) const override;

  // Replaces every row with `rows`, in their order.
  void reload(const std::vector<VaultRow>& rows);

  // The ROLE_SORT_KEY of `row`, read without going through a QVariant: a sort compares it
  // hundreds of thousands of times.
  QString sort_key(int row) const;
};

}  // namespace desktop
