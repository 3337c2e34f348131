#pragma once

#include <QSortFilterProxyModel>

namespace desktop {

class LastUsedMap;
class VaultModel;

// Orders the rows of `model` A–Z ("alpha") or by last use, most recent first ("used"), reading
// the window's own last-used map, never a copy; and narrows them to the rows whose domain, user
// name or display name contains the search text, ignoring case and accents.
class VaultSortProxy : public QSortFilterProxyModel {
  Q_OBJECT
 public:
  VaultSortProxy(VaultModel& model, const LastUsedMap& last_used, QObject* parent = nullptr);

  // "used" and "last_used" (any case, trimmed) select ordering by use, anything else A–Z.
  void set_mode(const QString& mode);
  QString mode() const;
  // An empty text shows every row.
  void set_search(const QString& text);

 protected:
  bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;
  bool filterAcceptsRow(int source_row, const QModelIndex& source_parent) const override;

 private:
  const VaultModel& model_;
  const LastUsedMap& last_used_;
  bool by_use_ = false;
  QString search_;  // folded
};

}  // namespace desktop
