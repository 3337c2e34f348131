#pragma once

#include <QSortFilterProxyModel>

namespace desktop {

class LastUsedMap;

// Orders the Vault list A–Z ("alpha") or by last use, most recent first ("used"), reading the
// window's own last-used map, never a copy.
class VaultSortProxy : public QSortFilterProxyModel {
  Q_OBJECT
 public:
  explicit VaultSortProxy(const LastUsedMap& last_used, QObject* parent = nullptr);

  // "used" and "last_used" (any case, trimmed) select ordering by use, anything else A–Z.
  void set_mode(const QString& mode);
  const QString& mode() const { return mode_; }

 protected:
  bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

 private:
  const LastUsedMap& last_used_;
  QString mode_ = QStringLiteral("alpha");
};

}  // namespace desktop
