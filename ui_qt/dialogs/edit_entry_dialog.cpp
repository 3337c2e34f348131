/*
 * Lets the user change a saved login while seeing its present password. The constructor fills the
 * fields from the saved values, and on_save() compares the two new-password fields and keeps the
 * result in accepted_password_. The dialog then ends through done(), which wipes the three
 * password fields. new_values() therefore combines the two surviving text fields with the password
 * kept aside.
 */
#include "ui_qt/dialogs/edit_entry_dialog.hpp"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui_qt/core/changes/secret_text.hpp"
#include "ui_qt/dialogs/generate_password_button.hpp"
#include "ui_qt/widgets/comfy_lineedit.hpp"
#include "ui_qt/widgets/no_select_line_edit.hpp"
#include "ui_qt/widgets/wipe_line_edit.hpp"

namespace desktop {

EditEntryDialog::EditEntryDialog(const QString& domain, const QString& display_name,
                                 const QString& username, QString current_password, QWidget* parent)
    : QDialog(parent) {
  setWindowTitle(QStringLiteral("Edit credentials"));
  setModal(true);
  resize(560, 260);

  auto* layout = new QVBoxLayout(this);
  const QString trimmed_domain = domain.trimmed();
  auto* domain_label = new QLabel(QStringLiteral("Domain: %1").arg(trimmed_domain), this);
  // A QLabel guesses by default whether its text is markup; plain text shows the domain exactly as
  // it was saved.
  domain_label->setTextFormat(Qt::PlainText);
  layout->addWidget(domain_label);

  auto* form = new QFormLayout;
  form->setHorizontalSpacing(12);
  form->setVerticalSpacing(10);
  layout->addLayout(form);
  // Kept apart from add_field because the new password shares its row with a button and so cannot
  // be added to the form directly.
  const auto make_field = [this](const QString& accessible_name) {
    auto* field = new QLineEdit(this);
    field->setAccessibleName(accessible_name);
    _comfy_lineedit(*field);
    return field;
  };
  const auto add_field = [form, &make_field](const QString& label, const QString& accessible_name) {
    QLineEdit* field = make_field(accessible_name);
    form->addRow(label, field);
    return field;
  };

  display_name_ = add_field(QStringLiteral("Display name"), QStringLiteral("Display name"));
  display_name_->setObjectName("DisplayNameField");
  // A login without a display name starts with its domain there, so saving it unchanged returns
  // the domain as the display name.
  display_name_->setText(display_name.isEmpty() ? trimmed_domain : display_name);

  username_ = add_field(QStringLiteral("Username"), QStringLiteral("Username"));
  username_->setObjectName("UsernameField");
  username_->setText(username);

  // Shown to compare against, never to be selected or copied: the reveal dialog's field.
  current_password_ = new NoSelectLineEdit(current_password, this);
  current_password_->setObjectName("CurrentPasswordField");
  // The field has to take the text first, because the parameter is wiped here. This ends the
  // constructor's own hold on the password, leaving the field to be wiped by wipe_fields().
  wipe_qstring(current_password);
  current_password_->setAccessibleName(QStringLiteral("Current password"));
  _comfy_lineedit(*current_password_);
  form->addRow(QStringLiteral("Current password"), current_password_);

  new_password_ = make_field(QStringLiteral("New password (optional)"));
  new_password_->setObjectName("NewPasswordField");
  new_password_->setPlaceholderText(QStringLiteral("New password"));
  repeat_password_ = make_field(QStringLiteral("Repeat new password"));
  repeat_password_->setObjectName("RepeatPasswordField");
  repeat_password_->setPlaceholderText(QStringLiteral("Repeat new password"));
  // A generated password fills the repetition too: it was never typed, so there is nothing to
  // repeat.
  auto* new_password_line = new QHBoxLayout;
  new_password_line->addWidget(new_password_, 1);
  new_password_line->addWidget(generate_password_button(*this, {new_password_, repeat_password_}));
  form->addRow(QStringLiteral("New password (optional)"), new_password_line);
  form->addRow(QStringLiteral("Repeat new password"), repeat_password_);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &EditEntryDialog::on_save);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
}

// Also covers a dialog torn down with its parent without ever being finished.
EditEntryDialog::~EditEntryDialog() {
  wipe_fields();
}

// Display name and username are read from the fields at each call, while the password comes from
// accepted_password_, as its field is already empty by then. Each call returns one more copy of
// the password.
EditEntryDialog::Values EditEntryDialog::new_values() const {
  return {display_name_->text().trimmed(), username_->text().trimmed(), accepted_password_};
}

void EditEntryDialog::on_save() {
  QString typed = new_password_->text();
  QString repeated = repeat_password_->text();
  // Two empty fields count as a match and leave accepted_password_ empty, which means no change.
  // "abc" against an empty repetition is a mismatch, and so is "abc" against "abc ", since nothing
  // is trimmed.
  const bool mismatch = (!typed.isEmpty() || !repeated.isEmpty()) && typed != repeated;
  if (mismatch) {
    // Only the local copies are wiped on a mismatch; the fields are not cleared, so the user can
    // correct them.
    wipe_qstring(typed);
    wipe_qstring(repeated);
    QMessageBox::warning(this, QStringLiteral("Talvane"),
                         QStringLiteral("New passwords do not match."));
    return;
  }
  // The copies are let go before accept() wipes the fields, so that the wipe finds the fields'
  // buffers unshared and can overwrite them.
  accepted_password_ = take_secure_utf8(typed);
  wipe_qstring(repeated);
  accept();
}

void EditEntryDialog::wipe_fields() {
  wipe_line_edit(*current_password_);
  wipe_line_edit(*new_password_);
  wipe_line_edit(*repeat_password_);
}

// Save, Cancel and Escape all pass through here, so the password fields are emptied before the
// caller gets control back.
void EditEntryDialog::done(int result) {
  wipe_fields();
  QDialog::done(result);
}

}  // namespace desktop
