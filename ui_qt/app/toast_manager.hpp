#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

#include "ui_qt/app/toast.hpp"

namespace desktop {

// Stacks toasts in the bottom-right corner of the main window's content area: at most three at
// once, the newest at the bottom, a repeat of a visible toast extending its life instead.
// Covers the window, lets every mouse event through and paints nothing. GUI thread only.
class ToastManager : public QWidget {
  Q_OBJECT
 public:
  static constexpr int MARGIN = 16;
  static constexpr int GAP = 8;
  static constexpr int MAX_ACTIVE = 3;
  static constexpr int MAX_WIDTH = 420;

  // `window` is the main window: the toasts' parent and the anchor of the stack.
  explicit ToastManager(QWidget* window);

  void push(const QString& text, ToastKind kind = ToastKind::info, int ms = 2600);
  // The toasts the manager places, oldest first.
  QList<Toast*> toasts() const;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void drop_deleted();
  void relayout(Toast* new_toast = nullptr);
  QRect anchor_rect() const;

  QWidget* window_;
  QList<QPointer<Toast>> toasts_;
};

}  // namespace desktop
