#pragma once

#include <QClipboard>
#include <QGuiApplication>
#include <QList>
#include <QPointer>
#include <QTimer>

#include "ui/desktop_harness.hpp"

namespace test_support {

// The clipboard clearings that copy_then_clear_later has scheduled and that have not run yet:
// single-shot timers owned by the clipboard.
inline QList<QTimer*> pending_clearings() {
  return QGuiApplication::clipboard()->findChildren<QTimer*>(Qt::FindDirectChildrenOnly);
}

// Runs a pending clearing at once instead of after its delay, and waits until it has run.
inline bool run_clearing_now(const QPointer<QTimer>& clearing) {
  if (clearing.isNull()) return false;
  clearing->start(0);
  return process_events_until([&clearing] { return clearing.isNull(); });
}

// So that one test's clearing cannot fire in another and the clipboard starts empty.
inline void reset_clipboard() {
  qDeleteAll(pending_clearings());
  QGuiApplication::clipboard()->clear();
}

}  // namespace test_support
