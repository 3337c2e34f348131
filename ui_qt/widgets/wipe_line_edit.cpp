#include "ui_qt/widgets/wipe_line_edit.hpp"

#include <QLineEdit>

#include "ui_qt/core/changes/secret_text.hpp"

namespace desktop {

void wipe_line_edit(QLineEdit& field) {
  // Holding the text while the field lets go of it leaves this copy the buffer's only owner,
  // which is what allows it to be overwritten rather than just released. setText rather than
  // clear(): clearing is an edit that keeps every removed character in the undo history.
  QString held = field.text();
  field.setText(QString());
  wipe_qstring(held);
}

}  // namespace desktop
