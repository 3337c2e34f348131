#include "ui_qt/widgets/no_select_line_edit.hpp"

#include <QKeyEvent>
#include <QMouseEvent>

namespace desktop {

NoSelectLineEdit::NoSelectLineEdit(const QString& text, QWidget* parent) : QLineEdit(text, parent) {
  setReadOnly(true);
  setContextMenuPolicy(Qt::NoContextMenu);
  setFocusPolicy(Qt::NoFocus);
  setDragEnabled(false);
  setCursorPosition(0);
}

void NoSelectLineEdit::mousePressEvent(QMouseEvent* event) {
  event->accept();
}

// A line edit extends a selection on every move with the left button held, press or no press.
void NoSelectLineEdit::mouseMoveEvent(QMouseEvent* event) {
  event->accept();
}

void NoSelectLineEdit::mouseDoubleClickEvent(QMouseEvent* event) {
  event->accept();
}

// Ignored rather than swallowed, so that Escape and Return still reach the dialog.
void NoSelectLineEdit::keyPressEvent(QKeyEvent* event) {
  event->ignore();
}

}  // namespace desktop
