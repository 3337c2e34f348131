/*
 * Builds one notification and runs it from entry to deletion. The constructor lays out the icon,
 * wrapped text and close button but shows nothing; appear_at then gives the toast its target,
 * starts the slide and fade, and arms the life timer. While it lives, its target can move and its
 * time can be extended. The timer and the close button both lead to begin_close, which plays the
 * exit animation and lets dispose delete the widget.
 */
#include "ui_qt/app/toast.hpp"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QToolButton>

namespace desktop {

ToastKindStyle toast_kind_style(ToastKind kind) {
  switch (kind) {
    case ToastKind::success:
      return {"#1f7a5b", QStyle::SP_DialogApplyButton};
    case ToastKind::warn:
      return {"#b68b2e", QStyle::SP_MessageBoxWarning};
    case ToastKind::error:
      return {"#b44a4a", QStyle::SP_MessageBoxCritical};
    // Leaves the switch for the shared return, so a value outside the listed kinds also gets the
    // info style.
    case ToastKind::info:
      break;
  }
  return {"#5b8cff", QStyle::SP_MessageBoxInformation};
}

Toast::Toast(const QString& text, ToastKind kind, int duration_ms, QWidget* parent, int max_width)
    : QFrame(parent, Qt::ToolTip | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint),
      message_(text.trimmed()),
      kind_(kind),
      key_(kind, message_),
      duration_ms_(duration_ms),
      max_width_(max_width),
      position_animation_(this, "pos", this),
      opacity_animation_(this, "windowOpacity", this) {
  // The style sheet below selects by this name; without it none of its rules would match.
  setObjectName("Toast");
  // Keeps the keyboard focus in the window the user is typing in when the toast appears.
  setAttribute(Qt::WA_ShowWithoutActivating);
  setAttribute(Qt::WA_StyledBackground);
  setFocusPolicy(Qt::NoFocus);

  const ToastKindStyle style = toast_kind_style(kind);
  setStyleSheet(QStringLiteral("QFrame#Toast { border-radius: 12px; "
                               "background: rgba(17, 19, 24, 235); color: #e6e8ee; "
                               "border: 1px solid %1; }"
                               "QFrame#Toast QLabel { color: #e6e8ee; background: transparent; "
                               "border: none; }"
                               "QFrame#Toast QToolButton { color: #aab1c5; padding: 0px 4px; "
                               "border: none; background: transparent; }"
                               "QFrame#Toast QToolButton:hover { color: #e6e8ee; }")
                    .arg(style.border_colour));

  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(14, 10, 12, 10);
  layout->setSpacing(10);

  auto* icon = new QLabel(this);
  icon->setPixmap(QApplication::style()
                      ->standardIcon(static_cast<QStyle::StandardPixmap>(style.standard_icon))
                      .pixmap(16, 16));
  icon->setFixedSize(16, 16);
  layout->addWidget(icon, 0, Qt::AlignTop);

  auto* label = new QLabel(message_, this);
  label->setWordWrap(true);
  label->setTextInteractionFlags(Qt::NoTextInteraction);
  label->setFixedWidth(max_width_ - 60);
  layout->addWidget(label, 1);

  auto* close_button = new QToolButton(this);
  close_button->setText(QStringLiteral("✕"));
  close_button->setAutoRaise(true);
  close_button->setFocusPolicy(Qt::NoFocus);
  close_button->setAccessibleName(QStringLiteral("Close notification"));
  layout->addWidget(close_button, 0, Qt::AlignTop);
  connect(close_button, &QToolButton::clicked, this, &Toast::begin_close);

  life_timer_.setSingleShot(true);
  // Each repeat restarts the timer from what is left; a coarse timer would
  // round every restart and let a repeated toast live longer than it says.
  life_timer_.setTimerType(Qt::PreciseTimer);
  connect(&life_timer_, &QTimer::timeout, this, &Toast::begin_close);
  position_animation_.setDuration(ANIMATION_MS);
  opacity_animation_.setDuration(ANIMATION_MS);
  setFixedWidth(max_width_);
}

// The text wraps, so the height follows from the fixed width. ToastManager::relayout resizes to
// this before it stacks by height.
QSize Toast::sizeHint() const {
  // The whole height for the fixed width, the frame's border included.
  return {max_width_, layout()->totalHeightForWidth(max_width_)};
}

// An inactive QTimer reports -1, so zero is returned instead and refresh can add to it directly.
int Toast::remaining_ms() const {
  return life_timer_.isActive() ? life_timer_.remainingTime() : 0;
}

void Toast::animate_to(const QPoint& from, const QPoint& to, double from_opacity,
                       double to_opacity) {
  position_animation_.stop();
  opacity_animation_.stop();
  position_animation_.setStartValue(from);
  position_animation_.setEndValue(to);
  opacity_animation_.setStartValue(from_opacity);
  opacity_animation_.setEndValue(to_opacity);
  position_animation_.start();
  opacity_animation_.start();
}

// Starts SLIDE_PX below the target: for a target y of 500 the toast is placed at 508, fully
// transparent, and rises to 500 while fading in.
void Toast::appear_at(const QPoint& point) {
  target_ = point;
  const QPoint below = point + QPoint(0, SLIDE_PX);
  move(below);
  setWindowOpacity(0.0);
  animate_to(below, point, 0.0, 1.0);
  show();
  // Raised only while the application is active, so a toast does not come up over another
  // program's windows.
  if (QApplication::applicationState() == Qt::ApplicationActive) raise();
  life_timer_.start(duration_ms_);
}

// Stops only the slide. The fade keeps running, which matters during closing because disposal
// waits for the opacity animation to finish.
void Toast::update_target(const QPoint& point) {
  target_ = point;
  position_animation_.stop();
  move(point);
}

// Adds to the time left rather than starting afresh: 900 ms left plus 1200 gives 2100.
void Toast::refresh(int extra_ms) {
  life_timer_.start(remaining_ms() + extra_ms);
}

void Toast::begin_close() {
  // The timer and the button can both arrive here; a second pass would restart the exit and
  // connect dispose again.
  if (closing_) return;
  closing_ = true;
  life_timer_.stop();
  // Without a target the toast was never placed, so there is nothing to animate from.
  if (!target_) {
    dispose();
    return;
  }
  // Starts from the current position and opacity, so closing during the entry does not jump.
  animate_to(pos(), *target_ + QPoint(0, SLIDE_PX), windowOpacity(), 0.0);
  // Connected only now, as the same animation also runs the entry and its end must not dispose of
  // the toast.
  connect(&opacity_animation_, &QPropertyAnimation::finished, this, &Toast::dispose);
}

void Toast::dispose() {
  hide();
  // Deferred because this can run inside a signal of opacity_animation_, a member that an
  // immediate delete would destroy during its own emission.
  deleteLater();
}

}  // namespace desktop
