/*
 * Offers the first choice between a new account and an existing vault file. Creating only records
 * the mode and closes, leaving the work to the caller, whereas importing runs import_flow_ while
 * the dialog is still open and closes it only on success. mode_ is set just before accept(), so it
 * is in place when the dialog's signals fire; Cancel leaves it as it was.
 */
#include "ui_qt/onboarding/onboard_dialog.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui_qt/style/dialog_style.hpp"

namespace desktop {

OnboardDialog::OnboardDialog(ImportFlow import_flow, QWidget* parent)
    : QDialog(parent), import_flow_(std::move(import_flow)) {
  setWindowTitle(QStringLiteral("Create your Talvane account"));
  setModal(true);
  setMinimumWidth(560);
  resize(560, 270);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(14, 14, 14, 14);
  layout->setSpacing(10);

  layout->addWidget(heading_label(QStringLiteral("Welcome to Talvane"), 2));
  layout->addWidget(note_label(QStringLiteral(
      "Talvane does not use email codes.\n"
      "You’ll get a Backup/Add device password (seed). Print it and keep it offline.")));

  auto* create = new QPushButton(QStringLiteral("Create account"), this);
  // Return creates an account unless another auto-default button has the focus; Cancel is taken
  // out of that role below.
  create->setDefault(true);
  create->setStyleSheet(green_button_style(QStringLiteral("12px 14px")));
  auto* restore = new QPushButton(QStringLiteral("Import existing vault.enc"), this);
  restore->setStyleSheet(subtle_button_style());
  for (QPushButton* button : {create, restore}) {
    button->setMinimumHeight(46);
    button->setCursor(Qt::PointingHandCursor);
    layout->addWidget(button);
  }

  auto* row = new QHBoxLayout;
  row->addStretch(1);
  auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
  cancel->setMinimumHeight(40);
  cancel->setCursor(Qt::PointingHandCursor);
  cancel->setAutoDefault(false);
  row->addWidget(cancel);
  layout->addLayout(row);

  connect(create, &QPushButton::clicked, this, [this] {
    mode_ = QStringLiteral("create");
    accept();
  });
  connect(restore, &QPushButton::clicked, this, &OnboardDialog::run_import);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// The flow gets this dialog as its argument and runs inside the click handler. Its exceptions are
// caught here because Qt does not support letting them escape from a slot; after the message the
// user can try again.
void OnboardDialog::run_import() {
  try {
    if (!import_flow_(this)) return;  // stopped or already explained: the user chooses again
  } catch (const std::exception& error) {
    QMessageBox::critical(this, QStringLiteral("Talvane"),
                          QStringLiteral("Import failed:\n") + QString::fromUtf8(error.what()));
    return;
  }
  mode_ = QStringLiteral("import");
  accept();
}

}  // namespace desktop
