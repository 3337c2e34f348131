#pragma once

#include <QFlags>
#include <QObject>
#include <QString>
#include <optional>

#include "ui_qt/vault/last_used_map.hpp"

class QSettings;

namespace desktop {

// The parts of the vault that a tab shows.
enum class VaultPart { logins = 0x1, collections = 0x2 };
Q_DECLARE_FLAGS(VaultParts, VaultPart)
Q_DECLARE_OPERATORS_FOR_FLAGS(VaultParts)

// The desktop's view of the vault, which the tabs share instead of calling each other: they mark
// what they changed and listen for what changed. Changes come in bursts (engine events, a tab's
// own save): however many are marked within one turn of the event loop, `changed` is emitted
// once, on the next turn. It also holds when each site was last used and which site the user has
// at hand in the Vault list.
class VaultView : public QObject {
  Q_OBJECT
 public:
  // A burst of uses is written to the settings store once, this long after the first.
  static constexpr int LAST_USED_SAVE_DELAY_MS = 800;

  explicit VaultView(QSettings& settings, QObject* parent = nullptr);

  void mark_changed(VaultParts parts);
  // Every part, now: the vault was loaded or replaced.
  void reload_now();

  // `domain` was used now; emits `used`.
  void mark_used(const QString& domain);
  const LastUsedMap& last_used() const { return last_used_; }
  LastUsedMap& last_used() { return last_used_; }
  // Writes the last-used times at once; errors only lose the order by use.
  void save_last_used_now();

  // The site of the row selected in the Vault list, if any.
  const std::optional<QString>& current_site() const { return current_site_; }
  void set_current_site(std::optional<QString> domain) { current_site_ = std::move(domain); }

 signals:
  void changed(desktop::VaultParts parts);
  void used(const QString& domain);

 private:
  void emit_changed(VaultParts parts);

  LastUsedMap last_used_;
  VaultParts due_;
  bool last_used_save_pending_ = false;
  std::optional<QString> current_site_;
};

}  // namespace desktop
