#include "ui_qt/vault_model.hpp"

namespace desktop {
namespace {

// A login's row that keeps its texts as members and answers for its roles itself: a reload makes
// one of these per login, and storing five roles in each item cost more than the rest of the fill.
class VaultItem : public QStandardItem {
 public:
  static constexpr int TYPE = UserType + 1;

  explicit VaultItem(const VaultRow& row)
      : domain_(row.domain), username_(row.username), sort_key_(row.domain.toLower()) {}

  int type() const override { return TYPE; }
  const QString& sort_key() const { return sort_key_; }

  QVariant data(int role) const override {
    switch (role) {
      case Qt::DisplayRole:
      case Qt::EditRole:
      case VaultModel::ROLE_DOMAIN:
        return domain_;
      case VaultModel::ROLE_USERNAME:
        return username_;
      case VaultModel::ROLE_SORT_KEY:
        return sort_key_;
      case Qt::AccessibleTextRole:
        return username_.isEmpty() ? domain_ : domain_ + QStringLiteral(", ") + username_;
      default:
        return QStandardItem::data(role);
    }
  }

 private:
  QString domain_;
  QString username_;
  QString sort_key_;
};

}  // namespace

VaultModel::VaultModel(QObject* parent) : QStandardItemModel(0, 1, parent) {
  setHorizontalHeaderLabels({QStringLiteral("Vault")});
}

Qt::ItemFlags VaultModel::flags(const QModelIndex& index) const {
  return QStandardItemModel::flags(index) & ~Qt::ItemIsEditable;
}

QString VaultModel::sort_key(int row) const {
  const QStandardItem* row_item = item(row);
  if (row_item == nullptr) return {};
  if (row_item->type() == VaultItem::TYPE)
    return static_cast<const VaultItem*>(row_item)->sort_key();
  return row_item->data(ROLE_SORT_KEY).toString();
}

void VaultModel::reload(const std::vector<VaultRow>& rows) {
  removeRows(0, rowCount());
  QList<QStandardItem*> items;
  items.reserve(static_cast<qsizetype>(rows.size()));
  for (const VaultRow& row : rows) items.append(new VaultItem(row));
  // All rows go in as one insertion: a sorting proxy above re-sorts once, not once per row.
  if (!items.isEmpty()) invisibleRootItem()->appendRows(items);
}

}  // namespace desktop
