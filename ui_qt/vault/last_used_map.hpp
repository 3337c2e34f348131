#pragma once

#include <QHash>
#include <QString>

class QSettings;

namespace desktop {

// When each site (registrable domain) was last opened, in Unix seconds, kept in the UI settings
// store under "vault_last_used_json" so that the Vault view can sort by last use.
class LastUsedMap {
 public:
  static constexpr int PRUNE_ABOVE = 2200;
  static constexpr int KEEP = 2000;

  explicit LastUsedMap(QSettings& settings);

  void mark_used(const QString& domain, double unix_time);
  double last_used(const QString& domain) const { return times_.value(domain, 0.0); }
  int size() const { return static_cast<int>(times_.size()); }

  // Prunes to the most recent domains when the map has grown too large, then writes it at once.
  // Errors are ignored.
  void _save_last_used_now();

 private:
  QSettings& settings_;
  QHash<QString, double> times_;
};

}  // namespace desktop
