#pragma once

#include <QAbstractListModel>
#include <vector>

#include "ui_qt/vault/vault_rows.hpp"

namespace desktop {

// The Vault list's rows: one column headed "Vault", one non-editable row per saved login, showing
// the registrable domain and carrying it and the user name in roles. The accessible text of a row
// names both, since the delegate paints the user name where no screen reader can read it.
// The rows are kept as plain values rather than as an item object per row: a vault of thousands
// of logins is refilled after every change, and the per-row objects cost more time and memory
// than the texts they held.
class VaultModel : public QAbstractListModel {
  Q_OBJECT
 public:
  static constexpr int COL_MAIN = 0;
  static constexpr int ROLE_DOMAIN = Qt::UserRole;
  static constexpr int ROLE_USERNAME = Qt::UserRole + 1;
  // The lower-cased domain, made once per row so that sorting allocates nothing.
  static constexpr int ROLE_SORT_KEY = Qt::UserRole + 2;

  explicit VaultModel(QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;

  // Replaces every row with `rows`, in their order.
  void reload(std::vector<VaultRow> rows);

  // The ROLE_SORT_KEY of `row`, read without going through a QVariant: a sort compares it
  // hundreds of thousands of times.
  const QString& sort_key(int row) const;
  // The row's text for the search (VaultRow::search_text).
  const QString& search_text(int row) const;

 private:
  struct Row {
    VaultRow texts;
    QString sort_key;
  };
  std::vector<Row> rows_;
};

}  // namespace desktop
