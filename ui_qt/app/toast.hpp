#pragma once

#include <QFrame>
#include <QPoint>
#include <QPropertyAnimation>
#include <QTimer>
#include <optional>
#include <utility>

#include "ui_qt/core/toast_kind.hpp"

namespace desktop {

// A short notification in a frameless tool-tip window of its own: slides and fades in at its
// target, lives for its duration, then slides down and fades out and deletes itself.
class Toast : public QFrame {
  Q_OBJECT
 public:
  static constexpr int ANIMATION_MS = 180;
  static constexpr int SLIDE_PX = 8;

  Toast(const QString& text, ToastKind kind = ToastKind::info, int duration_ms = 2600,
        QWidget* parent = nullptr, int max_width = 420);

  using Key = std::pair<ToastKind, QString>;  // (kind, message)
  const Key& key() const { return key_; }
  const QString& message() const { return message_; }
  ToastKind kind() const { return kind_; }
  bool closing() const { return closing_; }
  std::optional<QPoint> target() const { return target_; }
  int remaining_ms() const;

  QSize sizeHint() const override;

  void appear_at(const QPoint& point);
  void update_target(const QPoint& point);
  void refresh(int extra_ms = 1200);
  void begin_close();

 private:
  void dispose();
  void animate_to(const QPoint& from, const QPoint& to, double from_opacity, double to_opacity);

  QString message_;
  ToastKind kind_;
  Key key_;
  int duration_ms_;
  int max_width_;
  QTimer life_timer_;
  QPropertyAnimation position_animation_;
  QPropertyAnimation opacity_animation_;
  std::optional<QPoint> target_;
  bool closing_ = false;
};

// The border colour and standard icon of a toast kind.
struct ToastKindStyle {
  const char* border_colour;
  int standard_icon;  // a QStyle::StandardPixmap
};
ToastKindStyle toast_kind_style(ToastKind kind);

}  // namespace desktop
