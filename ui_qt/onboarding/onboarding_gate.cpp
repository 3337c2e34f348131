/*
 * Lets start-up go on when the device has a vault key, and otherwise runs the first-run choice. An
 * import is finished by the time that dialog is accepted, so the steps after it serve a new
 * account: make a phrase, hand it out, then have the host store the key. The phrase is shown
 * before the host is asked to store anything, so a cancel there ends the run without that call.
 */
#include "ui_qt/onboarding/onboarding_gate.hpp"

#include <QDir>
#include <QMessageBox>
#include <optional>

#include "ui_qt/app/main_window.hpp"
#include "ui_qt/core/account/account_setup.hpp"
#include "ui_qt/core/hosting/engine_host.hpp"
#include "ui_qt/onboarding/onboard_dialog.hpp"
#include "ui_qt/onboarding/seed_handout_dialog.hpp"

namespace desktop {
namespace {

void tell_where_the_old_vault_went(const std::filesystem::path& set_aside) {
  QMessageBox::information(
      nullptr, QStringLiteral("Talvane"),
      QStringLiteral("A vault file that the new recovery phrase cannot open was already on this "
                     "device. It was kept, unchanged, as:\n\n%1\n\nThe recovery phrase of that "
                     "vault can restore it later through Settings → Import vault.enc.")
          .arg(QDir::toNativeSeparators(QString::fromStdU16String(set_aside.u16string()))));
}

// The create path after the dialog: false when the user cancelled or the secrets could not be
// stored. Raises AccountSetupError or another exception for the "Failed to complete setup" box.
bool create_account(EngineHost& host, MainWindow& window) {
  NewAccountPhrase account = new_account_phrase();
  {
    // The phrase is moved into the dialog, and the inner scope destroys the dialog, which wipes
    // the words, before the host is called. From there on this function needs just
    // account.vault_key.
    SeedHandoutDialog handout(std::move(account.phrase), &window);
    if (handout.exec() != QDialog::Accepted) return false;
  }

  std::optional<std::filesystem::path> set_aside;
  try {
    // A failure here gets its own message and ends in false, so the caller's "Failed to complete
    // setup" box does not appear as well. What new_account_phrase() or the dialog raises passes
    // through to that box.
    set_aside = host.create_account(account.vault_key);
  } catch (const std::exception& error) {
    QMessageBox::critical(
        nullptr, QStringLiteral("Talvane"),
        QStringLiteral("Failed to save secrets: ") + QString::fromUtf8(error.what()));
    return false;
  }
  if (set_aside) tell_where_the_old_vault_went(*set_aside);
  return true;
}

}  // namespace

bool _run_onboarding_if_needed(EngineHost& host, MainWindow& window) {
  if (host.engine().secrets()->vault_key) return true;

  OnboardDialog onboarding(
      [&window](QWidget* parent) { return window._import_vault_enc_flow(parent); }, &window);
  if (onboarding.exec() != QDialog::Accepted) return false;
  // mode() starts out as "create", so anything but "import" goes on to the new account.
  if (onboarding.mode() == QStringLiteral("import")) return true;

  try {
    return create_account(host, window);
  } catch (const std::exception& error) {
    QMessageBox::critical(
        nullptr, QStringLiteral("Talvane"),
        QStringLiteral("Failed to complete setup: ") + QString::fromUtf8(error.what()));
    return false;
  }
}

}  // namespace desktop
