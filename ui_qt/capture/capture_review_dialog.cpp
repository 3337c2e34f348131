/*
 * Shows a captured login in editable fields and writes it to the vault when the user saves.
 * on_save reads the fields, has overwrite_confirmed compare the password with the stored one,
 * applies the change through the engine and then emits saved. Cancel and the timer go through
 * dismiss, which emits dismissed. Both signals are sent before close(), so a listener hears the
 * outcome before QDialog's finished signal. Escape and the window's close button bypass dismiss
 * and give finished alone.
 */
#include "ui_qt/capture/capture_review_dialog.hpp"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "corvane/vault/vault_document.hpp"
#include "server/engine/engine.hpp"
#include "ui_qt/app/vault_change.hpp"
#include "ui_qt/core/changes/capture_mutators.hpp"
#include "ui_qt/core/changes/secret_text.hpp"
#include "ui_qt/style/dialog_style.hpp"
#include "ui_qt/widgets/comfy_lineedit.hpp"
#include "ui_qt/widgets/wipe_line_edit.hpp"

namespace desktop {
CaptureReviewDialog::CaptureReviewDialog(const QString& domain, const QString& username,
                                         corvane::SecureString password, const QString& login_url,
                                         server::Engine& engine, QWidget* parent, int auto_close_ms)
    : QDialog(parent), domain_(domain), login_url_(login_url), engine_(engine) {
  setWindowTitle(QStringLiteral("Review captured login"));
  setModal(false);
  // A tool window that appears without taking the focus from what the user is doing.
  setWindowFlag(Qt::Tool, true);
  setAttribute(Qt::WA_ShowWithoutActivating, true);
  resize(560, 240);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(heading_label(QStringLiteral("New login detected"), 0));
  layout->addWidget(new QLabel(QStringLiteral("Domain: %1").arg(domain)));

  auto* form = new QFormLayout;
  username_ = new QLineEdit(username, this);
  username_->setObjectName("UsernameField");
  username_->setAccessibleName(QStringLiteral("Username"));
  _comfy_lineedit(*username_);
  form->addRow(QStringLiteral("Username"), username_);

  password_ = new QLineEdit(this);
  {
    // The field is filled before the QString and the argument are wiped; in the other order it
    // would be loaded with wiped text.
    QString text = to_qstring(password);
    password_->setText(text);
    wipe_qstring(text);
    corvane::wipe_string(password);
  }
  password_->setEchoMode(QLineEdit::Password);
  password_->setObjectName("PasswordField");
  password_->setAccessibleName(QStringLiteral("Password"));
  _comfy_lineedit(*password_);
  auto* show_password = new QCheckBox(QStringLiteral("Show password"), this);
  form->addRow(QStringLiteral("Password"), password_row(*password_, *show_password));

  if (!login_url.trimmed().isEmpty()) {
    auto* url = new QLabel(login_url, this);
    url->setTextInteractionFlags(Qt::TextSelectableByMouse);
    form->addRow(QStringLiteral("Login page URL"), url);
  }
  layout->addLayout(form);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel, this);
  // The buttons are connected by their own clicks and not to accept(), so the dialog stays open
  // when on_save returns early.
  connect(buttons->button(QDialogButtonBox::Save), &QPushButton::clicked, this,
          &CaptureReviewDialog::on_save);
  connect(buttons->button(QDialogButtonBox::Cancel), &QPushButton::clicked, this,
          &CaptureReviewDialog::dismiss);
  layout->addWidget(buttons);

  auto_close_.setObjectName("AutoClose");
  auto_close_.setSingleShot(true);
  connect(&auto_close_, &QTimer::timeout, this, &CaptureReviewDialog::dismiss);
  // The time runs from construction; typing in the fields does not restart it.
  auto_close_.start(auto_close_ms);
}

CaptureReviewDialog::~CaptureReviewDialog() {
  // The field is still alive here, because the base class deletes the child widgets after this
  // body has run.
  wipe_line_edit(*password_);
}

void CaptureReviewDialog::dismiss() {
  auto_close_.stop();
  wipe_line_edit(*password_);
  emit dismissed(domain_);
  close();
}

bool CaptureReviewDialog::overwrite_confirmed(std::string_view typed_password,
                                              const QString& username) {
  // With nothing typed there is no password to compare, so the user is not asked.
  if (typed_password.empty()) return true;
  // Only the verdict leaves the callback. The message box comes afterwards, so the vault read is
  // not kept open while the user decides.
  const bool replaces = engine_.read_vault([&](const corvane::Json* vault) {
    const corvane::Json* entry =
        vault != nullptr
            ? corvane::find_entry_to_update(*vault, domain_.toStdString(), username.toStdString())
            : nullptr;
    if (entry == nullptr) return false;
    const auto stored = entry->find("password");
    if (stored == entry->end() || !stored->is_string()) return false;
    // Taken by reference, so no copy of the stored password is made. Saved "a1" with "b2" typed
    // asks; saved "a1" with "a1" typed, or an empty saved password, does not.
    const std::string& saved = stored->get_ref<const std::string&>();
    return !saved.empty() && saved != typed_password;
  });
  if (!replaces) return true;
  return QMessageBox::question(
             this, QStringLiteral("Confirm update"),
             QStringLiteral("Replace saved password for %1 on %2?").arg(username, domain_)) ==
         QMessageBox::Yes;
}

void CaptureReviewDialog::on_save() {
  const QString username = username_->text().trimmed();
  QString typed = password_->text();
  corvane::SecureString password = take_secure_utf8(typed);
  if (!overwrite_confirmed(std::string_view(password.data(), password.size()), username)) return;
  // The password is moved into the mutator here, so the comparison above has to come first.
  const VaultChangeResult result = apply_vault_change(
      engine_, "ui-capture-review-save",
      review_save_mutator(domain_.toStdString(), username.toStdString(), std::move(password),
                          normalised_login_url(login_url_, domain_)),
      QStringLiteral("Failed to save this login."));
  wipe_line_edit(*password_);
  // On failure neither saved nor dismissed is emitted; a dialog closed here reports through
  // finished alone.
  if (result.failure) {
    QMessageBox::warning(this, QStringLiteral("Talvane"), *result.failure);
    // A change the engine keeps is not offered again; one it refused may be tried once more.
    if (result.kept()) close();
    return;
  }
  auto_close_.stop();
  emit saved(domain_);
  // close() ends a visible dialog as rejected even after a save, so the result code does not tell
  // a save from a dismissal.
  close();
}

}  // namespace desktop
