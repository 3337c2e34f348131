/*
 * Keeps the toasts in a list in push order and stacks them upwards from the bottom-right corner.
 * push either extends a visible toast with the same key or makes room and adds a new one, and both
 * paths end in relayout. The list holds guarded pointers because toasts delete themselves;
 * relayout prunes it before placing what remains.
 */
#include "ui_qt/app/toast_manager.hpp"

#include <QMainWindow>
#include <QTimer>

namespace desktop {

ToastManager::ToastManager(QWidget* window) : QWidget(window), window_(window) {
  setObjectName("Toasts");
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_NoSystemBackground);
  setAttribute(Qt::WA_TranslucentBackground);
}

QList<Toast*> ToastManager::toasts() const {
  QList<Toast*> alive;
  for (const QPointer<Toast>& toast : toasts_) {
    if (toast) alive.append(toast.data());
  }
  return alive;
}

void ToastManager::drop_deleted() {
  toasts_.removeIf([](const QPointer<Toast>& toast) { return toast.isNull(); });
}

void ToastManager::push(const QString& text, ToastKind kind, int ms) {
  // The loop below dereferences entries unchecked, so cleared pointers must go first.
  drop_deleted();
  // Trimmed as Toast trims its message, otherwise " Saved " would not match a visible "Saved".
  const Toast::Key key{kind, text.trimmed()};
  for (const QPointer<Toast>& toast : toasts_) {
    if (toast->isVisible() && toast->key() == key) {
      toast->refresh(1200);
      relayout();
      return;
    }
  }
  for (;;) {
    QList<QPointer<Toast>> visible;
    for (const QPointer<Toast>& toast : toasts_) {
      if (toast && toast->isVisible()) visible.append(toast);
    }
    if (visible.size() < MAX_ACTIVE) break;
    visible.front()->begin_close();
    // A closing toast stays visible while it fades, so it must leave the list for the count to
    // fall and the loop to end.
    toasts_.removeOne(visible.front());
  }
  auto* toast = new Toast(text, kind, ms, window_, MAX_WIDTH);
  // Re-laid out on the next turn: while destroyed() is emitted the toast is half torn down and
  // must not be touched through the list.
  connect(toast, &QObject::destroyed, this,
          [this] { QTimer::singleShot(0, this, [this] { relayout(); }); });
  toasts_.append(toast);
  relayout(toast);
}

QRect ToastManager::anchor_rect() const {
  const auto* main_window = qobject_cast<const QMainWindow*>(window_);
  const QWidget* anchor = main_window != nullptr && main_window->centralWidget() != nullptr
                              ? main_window->centralWidget()
                              : window_;
  return QRect(anchor->mapToGlobal(QPoint(0, 0)), anchor->size());
}

void ToastManager::relayout(Toast* new_toast) {
  drop_deleted();
  if (toasts_.isEmpty()) return;
  QList<QPointer<Toast>> kept;
  QList<Toast*> active;
  for (const QPointer<Toast>& toast : toasts_) {
    // The new toast is still hidden until appear_at shows it, so it is exempt from the pruning.
    if (toast.data() != new_toast && toast->isHidden()) continue;
    kept.append(toast);
    if (toast.data() == new_toast || toast->isVisible()) active.append(toast.data());
  }
  toasts_ = kept;

  const QRect anchor = anchor_rect();
  // QRect::bottom() is top + height - 1, hence the + 1. With top 100 and height 600 the lowest
  // toast ends at 684; if it is 40 high, it starts at 644 and the next ends at 636.
  int y = anchor.bottom() + 1 - MARGIN;
  for (auto it = active.rbegin(); it != active.rend(); ++it) {
    Toast* toast = *it;
    toast->resize(toast->sizeHint());
    y -= toast->height();
    const QPoint place(anchor.right() + 1 - MARGIN - toast->width(), y);
    if (toast == new_toast) {
      toast->appear_at(place);
    } else {
      toast->update_target(place);
    }
    y -= GAP;
  }
}

void ToastManager::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  relayout();
}

}  // namespace desktop
