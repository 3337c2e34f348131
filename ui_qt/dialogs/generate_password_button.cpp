/*
 * Makes a button that replaces the text of several fields with one generated password, and touches
 * none of them when generation fails.
 */
#include "ui_qt/dialogs/generate_password_button.hpp"

#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include "corvane/crypto/password_generator.hpp"
#include "ui_qt/core/changes/secret_text.hpp"
#include "ui_qt/widgets/wipe_line_edit.hpp"

namespace desktop {

QPushButton* generate_password_button(QWidget& parent, QList<QLineEdit*> fields,
                                      std::function<void()> shown) {
  auto* button = new QPushButton(QStringLiteral("Generate"), &parent);
  button->setAccessibleName(QStringLiteral("Generate password"));
  // Return in a dialog can click an auto-default button, which here would overwrite a password
  // already typed.
  button->setAutoDefault(false);
  // With `parent` as context, the connection ends when it is destroyed; the captured field
  // pointers must stay valid until then.
  QObject::connect(button, &QPushButton::clicked, &parent, [&parent, fields, shown] {
    QString password;
    try {
      const corvane::SecureString made = corvane::generate_password();
      password = to_qstring(made);
    } catch (const std::exception&) {
      QMessageBox::warning(&parent, QStringLiteral("Talvane"),
                           QStringLiteral("Couldn't generate a password: the system's secure "
                                          "random source failed."));
      return;
    }
    for (QLineEdit* field : fields) {
      // Wiped first, because setText() alone would drop the old password without overwriting it.
      wipe_line_edit(*field);
      field->setText(password);
    }
    // The fields now share the only other copy: this one is let go, and they wipe theirs.
    wipe_qstring(password);
    if (shown) shown();
  });
  return button;
}

}  // namespace desktop
