/*
 * Displays one login and copies its username or password on request. The constructor moves the
 * password into a field that then serves as its only store here: the copy button reads it from
 * there at the moment of the click. Close and the loss of the window's activation both call
 * accept(), Escape calls reject(), and all of them meet in done(), which wipes the field before
 * the dialog goes away.
 */
#include "ui_qt/dialogs/reveal_credentials_dialog.hpp"

#include <QApplication>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "ui_qt/app/clipboard.hpp"
#include "ui_qt/app/toast_manager.hpp"
#include "ui_qt/core/changes/secret_text.hpp"
#include "ui_qt/style/dialog_style.hpp"
#include "ui_qt/widgets/comfy_lineedit.hpp"
#include "ui_qt/widgets/no_select_line_edit.hpp"
#include "ui_qt/widgets/wipe_line_edit.hpp"

namespace desktop {
namespace {

QFont password_font() {
  QFont font(QStringLiteral("Consolas"));
  // At least 10 points: an application font of 9 gives 10, one of 12 stays 12. A font sized in
  // pixels reports -1 and also gives 10.
  font.setPointSizeF(std::max(QApplication::font().pointSizeF(), 10.0));
  return font;
}

// The stretch of 1 gives all spare width to the field. The row has no parent yet; the form takes
// ownership when it is added.
QHBoxLayout* field_with_button(QWidget* field, QWidget* button) {
  auto* row = new QHBoxLayout;
  row->addWidget(field, 1);
  row->addWidget(button);
  return row;
}

}  // namespace

// `toasts` is kept as a reference and must outlive the dialog.
RevealCredentialsDialog::RevealCredentialsDialog(const QString& domain, const QString& username,
                                                 QString password, ToastManager& toasts,
                                                 QWidget* parent, int clear_clipboard_ms)
    : QDialog(parent), toasts_(toasts), clear_clipboard_ms_(clear_clipboard_ms) {
  setWindowTitle(QStringLiteral("Credentials"));
  setModal(true);
  resize(620, 230);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(14, 12, 14, 12);
  layout->setSpacing(10);
  layout->addWidget(heading_label(QStringLiteral("Credentials"), 1));

  auto* form = new QFormLayout;
  form->setHorizontalSpacing(12);
  form->setVerticalSpacing(10);

  // The domain comes from saved data: shown as plain text, never interpreted as markup.
  auto* domain_label = new QLabel(domain.trimmed(), this);
  domain_label->setObjectName("DomainLabel");
  domain_label->setTextFormat(Qt::PlainText);
  domain_label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  form->addRow(QStringLiteral("Domain"), domain_label);

  username_ = new NoSelectLineEdit(username, this);
  username_->setObjectName("UsernameField");
  username_->setAccessibleName(QStringLiteral("Username"));
  _comfy_lineedit(*username_);
  QPushButton* copy_username = mini_button(QStringLiteral("Copy username"));
  connect(copy_username, &QPushButton::clicked, this, [this] { copy(username_->text()); });
  form->addRow(QStringLiteral("Username"), field_with_button(username_, copy_username));

  password_ = new NoSelectLineEdit(password, this);
  // Wiped only after the field has been built from it, so that the constructor keeps no further
  // hold on the password.
  wipe_qstring(password);
  password_->setObjectName("PasswordField");
  password_->setAccessibleName(QStringLiteral("Password"));
  password_->setFont(password_font());
  _comfy_lineedit(*password_);
  QPushButton* copy_password = mini_button(QStringLiteral("Copy password"));
  // The lambda captures only the dialog, not the password, so no extra copy lives in the
  // connection for done() to miss.
  connect(copy_password, &QPushButton::clicked, this, [this] { copy(password_->text()); });
  form->addRow(QStringLiteral("Password"), field_with_button(password_, copy_password));
  layout->addLayout(form);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
  // Close has the reject role in a button box, so its click is connected directly to accept() to
  // make the dialog end with Accepted.
  connect(buttons->button(QDialogButtonBox::Close), &QPushButton::clicked, this, &QDialog::accept);
  layout->addWidget(buttons);
}

// Also covers a dialog torn down with its parent without ever being finished.
RevealCredentialsDialog::~RevealCredentialsDialog() {
  wipe_line_edit(*password_);
}

QPushButton* RevealCredentialsDialog::mini_button(const QString& accessible_name) {
  auto* button = new QPushButton(QStringLiteral("Copy"), this);
  button->setObjectName(QStringLiteral("MiniBtn"));
  button->setAccessibleName(accessible_name);
  button->setCursor(Qt::PointingHandCursor);
  button->setMinimumHeight(34);
  button->setFixedWidth(80);
  // Return must never copy a secret by accident.
  button->setAutoDefault(false);
  button->setDefault(false);
  return button;
}

// The two times are independent: by default the toast lasts 1200 ms, while the value may stay on
// the clipboard for 15000 ms.
void RevealCredentialsDialog::copy(const QString& value) {
  copy_then_clear_later(value, clear_clipboard_ms_);
  toasts_.push(QStringLiteral("Copied to clipboard."), ToastKind::success, COPY_TOAST_MS);
}

bool RevealCredentialsDialog::event(QEvent* event) {
  // The user has turned to another window or program: the password should not stay on screen
  // behind their back. Deactivation also follows the dialog's own hiding, hence the check.
  if (event->type() == QEvent::WindowDeactivate && isVisible()) accept();
  // The base class still gets the event, including a deactivation that has just closed the dialog.
  return QDialog::event(event);
}

// After this wipe the destructor's own finds an empty field; both are needed, as either may be the
// only one to run.
void RevealCredentialsDialog::done(int result) {
  wipe_line_edit(*password_);
  QDialog::done(result);
}

}  // namespace desktop
