/*
 * Draws a switch whose knob position is a number from 0 to 1. A change of the checked state emits
 * toggled, which starts the animation; the animation writes the offset property, and each write
 * schedules a repaint that places the knob.
 */
#include "ui_qt/widgets/toggle_switch.hpp"

#include <QPainter>

#include "ui_qt/widgets/toggle_switch_accessible.hpp"

namespace desktop {
namespace {

const QColor TRACK_ON("#35c46a");
const QColor TRACK_OFF("#444a58");
const QColor KNOB("#e6e8ee");
constexpr int INNER_MARGIN = 3;

}  // namespace

ToggleSwitch::ToggleSwitch(QWidget* parent, int width, int height)
    : QAbstractButton(parent), animation_(this, "offset", this) {
  // Done in the constructor, so the accessibility factory is registered before any switch can be
  // asked for its interface.
  install_toggle_switch_accessibility();
  setCheckable(true);
  setFixedSize(width, height);
  setCursor(Qt::PointingHandCursor);
  animation_.setDuration(ANIMATION_MS);
  animation_.setEasingCurve(QEasingCurve::InOutQuad);
  connect(this, &QAbstractButton::toggled, this, &ToggleSwitch::animate_to_state);
}

void ToggleSwitch::setOffset(double offset) {
  offset_ = offset;
  update();
}

void ToggleSwitch::setChecked(bool checked) {
  QAbstractButton::setChecked(checked);
  setOffset(checked ? 1.0 : 0.0);
}

void ToggleSwitch::animate_to_state(bool checked) {
  animation_.stop();
  // Starting from the current offset keeps a reversal smooth: switched off at 0.4, the knob slides
  // back from 0.4 instead of jumping to 1.
  animation_.setStartValue(offset_);
  animation_.setEndValue(checked ? 1.0 : 0.0);
  animation_.start();
}

void ToggleSwitch::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);

  const QRectF track = QRectF(rect()).adjusted(0, 0, -1, -1);
  const double radius = height() / 2.0;
  // The colour follows the checked state, so it changes at once while the knob is still sliding.
  painter.setBrush(isChecked() ? TRACK_ON : TRACK_OFF);
  painter.drawRoundedRect(track, radius, radius);

  const QRectF knob_area =
      QRectF(rect()).adjusted(INNER_MARGIN, INNER_MARGIN, -INNER_MARGIN, -INNER_MARGIN);
  const double diameter = knob_area.height();
  // At 56 by 28 the knob area is 50 by 22, leaving 28 pixels of travel: offset 0 gives x = 3, 0.5
  // gives 17 and 1 gives 31.
  const double x = knob_area.left() + (knob_area.width() - diameter) * offset_;
  painter.setBrush(KNOB);
  painter.drawEllipse(QRectF(x, knob_area.top(), diameter, diameter));
}

}  // namespace desktop
