#pragma once

#include <QAbstractButton>
#include <QPropertyAnimation>

namespace desktop {

// An on/off switch: a rounded track, green when on, with a knob that slides over 140 ms.
class ToggleSwitch : public QAbstractButton {
  Q_OBJECT
  Q_PROPERTY(double offset READ offset WRITE setOffset)
 public:
  static constexpr int ANIMATION_MS = 140;

  explicit ToggleSwitch(QWidget* parent = nullptr, int width = 56, int height = 28);

  // 0 with the knob at the left, 1 at the right.
  double offset() const { return offset_; }
  void setOffset(double offset);
  // Also puts the knob at its end position at once.
  void setChecked(bool checked);

  QSize sizeHint() const override { return size(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void animate_to_state(bool checked);

  double offset_ = 0.0;
  QPropertyAnimation animation_;
};

}  // namespace desktop
