#pragma once

#include <QSortFilterProxyModel>

namespace desktop {

class LastUsedMap;
class VaultModel;

// Orders the rows of `model` A–Z ("alpha") or by last use, most recent first ("used"), reading
// the window's own last-used map, never a copy.
class VaultSortProxy : public QSortFilterProxyModel {
  Q_OBJECT
 public:
  VaultSortProxy(VaultModel& model, const LastUsedMap& last_used, QObject* parent = nullptr);

  // "used" and "last_used" (any case, trimmed) select ordering by use, anything else A–Z.
  void set_mode(const QString& mode);
  QString mode() const;

 protected:
  bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

 private:
  const VaultModel& model_;
  const LastUsedMap& last_used_;
  bool by_use_ = false;
};

}  // namespace desktop
