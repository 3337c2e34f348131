/*
 * Builds the form for a new login and holds on to what was typed when the user presses Save. The
 * fields are children of the dialog; on_save() checks the site, moves the text into values_ and
 * only then calls accept(). QDialog routes both accept() and reject() through done(), which
 * empties the password field, so the values have to be taken before the dialog ends.
 */
#include "ui_qt/dialogs/add_site_dialog.hpp"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include "ui_qt/core/changes/secret_text.hpp"
#include "ui_qt/dialogs/generate_password_button.hpp"
#include "ui_qt/style/dialog_style.hpp"
#include "ui_qt/widgets/comfy_lineedit.hpp"
#include "ui_qt/widgets/wipe_line_edit.hpp"

namespace desktop {
namespace {

// The returned field belongs to `parent`, so the dialog's pointers need no delete and are still
// valid in its destructor body.
QLineEdit* comfy_field(QWidget* parent, const char* object_name, const QString& accessible_name,
                       const QString& placeholder) {
  auto* field = new QLineEdit(parent);
  field->setObjectName(object_name);
  field->setAccessibleName(accessible_name);
  field->setPlaceholderText(placeholder);
  _comfy_lineedit(*field);
  return field;
}

}  // namespace

AddSiteDialog::AddSiteDialog(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Add site"));
  setModal(true);
  resize(560, 220);

  auto* form = new QFormLayout(this);

  site_ = comfy_field(this, "SiteField", QStringLiteral("Site URL or domain"),
                      QStringLiteral("https://example.com or example.com"));
  form->addRow(QStringLiteral("Site URL or domain"), site_);

  login_url_ = comfy_field(this, "LoginUrlField", QStringLiteral("Login page URL (optional)"),
                           QStringLiteral("https://example.com/login (optional)"));
  form->addRow(QStringLiteral("Login page URL (optional)"), login_url_);

  username_ =
      comfy_field(this, "UsernameField", QStringLiteral("Username"), QStringLiteral("Username"));
  form->addRow(QStringLiteral("Username"), username_);

  password_ =
      comfy_field(this, "PasswordField", QStringLiteral("Password"), QStringLiteral("Password"));
  password_->setEchoMode(QLineEdit::Password);
  password_->setMinimumWidth(420);
  show_password_ = new QCheckBox(QStringLiteral("Show"), this);
  show_password_->setObjectName("ShowPassword");
  show_password_->setAccessibleName(QStringLiteral("Show password"));
  QHBoxLayout* password_line = password_row(*password_, *show_password_);
  // The callback ticks Show after the field has been filled, since the user has not seen a
  // generated password yet.
  password_line->addWidget(
      generate_password_button(*this, {password_}, [this] { show_password_->setChecked(true); }));
  form->addRow(QStringLiteral("Password"), password_line);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &AddSiteDialog::on_save);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  form->addRow(buttons);
}

// Also covers a dialog torn down with its parent without ever being finished.
AddSiteDialog::~AddSiteDialog() {
  wipe_line_edit(*password_);
}

void AddSiteDialog::on_save() {
  const QString site = site_->text().trimmed();
  // A site of blanks only trims to empty and is refused, and the dialog stays open with its fields
  // untouched. The other fields are not checked: an empty username or password is accepted.
  if (site.isEmpty()) {
    QMessageBox::warning(this, QStringLiteral("Talvane"),
                         QStringLiteral("Enter a site URL or domain."));
    return;
  }
  // This copy shares its buffer with the field, so it is given up to take_secure_utf8 before
  // accept() leads to the wipe.
  QString password = password_->text();
  values_ = Values{site, login_url_->text().trimmed(), username_->text().trimmed(),
                   take_secure_utf8(password)};
  accept();
}

// The wipe comes before QDialog::done() emits its signals, so a handler of finished() or
// accepted() must read result_values(), not the field.
void AddSiteDialog::done(int result) {
  wipe_line_edit(*password_);
  QDialog::done(result);
}

}  // namespace desktop
