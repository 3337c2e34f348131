/*
 * Keeps the Vault rows in one vector and serves them to views through roles. The rows change only
 * in reload, which swaps the whole set between the begin and end calls that Qt requires. The
 * sorting proxy bypasses the roles where speed counts: sort_key and search_text return references
 * into the vector, which hold only until the next reload.
 */
#include "ui_qt/vault/vault_model.hpp"

namespace desktop {

VaultModel::VaultModel(QObject* parent) : QAbstractListModel(parent) {}

int VaultModel::rowCount(const QModelIndex& parent) const {
  // A valid parent is a row, and rows of a flat list have no children.
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant VaultModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.parent().isValid() || index.row() >= rowCount()) return {};
  const Row& row = rows_[static_cast<std::size_t>(index.row())];
  const QString& domain = row.texts.domain;
  const QString& username = row.texts.username;
  switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
    case ROLE_DOMAIN:
      return domain;
    case ROLE_USERNAME:
      return username;
    case ROLE_SORT_KEY:
      return row.sort_key;
    case Qt::AccessibleTextRole:
      return username.isEmpty() ? domain : domain + QStringLiteral(", ") + username;
    default:
      return {};
  }
}

QVariant VaultModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (section == COL_MAIN && orientation == Qt::Horizontal && role == Qt::DisplayRole) {
    return QStringLiteral("Vault");
  }
  return QAbstractListModel::headerData(section, orientation, role);
}

const QString& VaultModel::sort_key(int row) const {
  // An out-of-range row throws here, whereas data answers one past the end with an empty QVariant.
  return rows_.at(static_cast<std::size_t>(row)).sort_key;
}

const QString& VaultModel::search_text(int row) const {
  return rows_.at(static_cast<std::size_t>(row)).texts.search_text;
}

void VaultModel::reload(std::vector<VaultRow> rows) {
  // Removal and insertion are announced as such, not as a reset: the sorting proxy above puts
  // all the new rows in order at once as they go in.
  if (!rows_.empty()) {
    // The last row is inclusive: three rows are announced as 0 to 2. An empty list would give 0 to
    // -1, hence the check above.
    beginRemoveRows({}, 0, static_cast<int>(rows_.size()) - 1);
    rows_.clear();
    endRemoveRows();
  }
  if (rows.empty()) return;
  std::vector<Row> fresh;
  fresh.reserve(rows.size());
  for (VaultRow& row : rows) {
    // The key must be made before the row is moved from on the next line.
    QString sort_key = row.domain.toLower();
    fresh.push_back(Row{std::move(row), std::move(sort_key)});
  }
  // The count comes from `fresh`, since the member vector is still empty at this point.
  beginInsertRows({}, 0, static_cast<int>(fresh.size()) - 1);
  rows_ = std::move(fresh);
  endInsertRows();
}

}  // namespace desktop
