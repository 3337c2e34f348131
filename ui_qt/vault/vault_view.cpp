/*
 * Gathers change marks into one signal and records site uses, whose saving is put off. Both paths
 * work alike: a pending state, due_ or last_used_save_pending_, lets only the first call of a
 * burst start a timer. Exceptions from emitting or saving stop here.
 */
#include "ui_qt/vault/vault_view.hpp"

#include <QDateTime>
#include <QTimer>
#include <utility>

namespace desktop {

VaultView::VaultView(QSettings& settings, QObject* parent) : QObject(parent), last_used_(settings) {
  setObjectName("VaultView");
}

void VaultView::mark_changed(VaultParts parts) {
  // Read before the merge: parts already due mean a timer is running. Marking logins, then
  // collections, in one turn thus emits once with both.
  const bool scheduled = due_ != VaultParts();
  due_ |= parts;
  if (scheduled || due_ == VaultParts()) return;
  // due_ is emptied before the slots run, so a slot that marks a change schedules a new emission.
  QTimer::singleShot(0, this, [this] { emit_changed(std::exchange(due_, VaultParts())); });
}

void VaultView::reload_now() {
  emit_changed(VaultPart::logins | VaultPart::collections);
}

void VaultView::emit_changed(VaultParts parts) {
  try {
    emit changed(parts);
  } catch (...) {
    // A tab that fails to reload once reloads again on the next change.
  }
}

// Listeners hear of the use at once; only the save waits. Times are kept in seconds, so 1500 ms
// becomes 1.5.
void VaultView::mark_used(const QString& domain) {
  if (domain.isEmpty()) return;
  last_used_.mark_used(domain, static_cast<double>(QDateTime::currentMSecsSinceEpoch()) / 1000.0);
  if (!last_used_save_pending_) {
    last_used_save_pending_ = true;
    QTimer::singleShot(LAST_USED_SAVE_DELAY_MS, this, [this] {
      last_used_save_pending_ = false;
      save_last_used_now();
    });
  }
  emit used(domain);
}

void VaultView::save_last_used_now() {
  try {
    last_used_._save_last_used_now();
  } catch (...) {
    // Only the order by use is lost.
  }
}

}  // namespace desktop
