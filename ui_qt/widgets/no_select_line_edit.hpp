#pragma once

#include <QLineEdit>

namespace desktop {

// A read-only line that shows a value without letting it be selected or copied by hand: no
// context menu, no keyboard focus, and mouse presses, drags, double clicks and keys do nothing.
// The value leaves only through the copy button beside it, which marks it as a secret and clears
// it again. The start of the text is what shows when it is too long for the field.
class NoSelectLineEdit : public QLineEdit {
  Q_OBJECT
 public:
  explicit NoSelectLineEdit(const QString& text, QWidget* parent = nullptr);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace desktop
