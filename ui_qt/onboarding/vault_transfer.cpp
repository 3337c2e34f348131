/*
 * Runs the export and the restore of a vault file as a chain of dialogs. A restore confirms, picks
 * a file, reads it away from the GUI thread, asks for the phrase and only then calls
 * restore_vault_copy(); each earlier way out returns false before this device's vault is touched.
 * The outcome is turned into a message box or a toast here, and the views are reloaded after a
 * success.
 */
#include "ui_qt/onboarding/vault_transfer.hpp"

#include <openssl/crypto.h>
#include <QFileDialog>
#include <QMessageBox>

#include "ui_qt/app/toast_manager.hpp"
#include "ui_qt/core/account/account_setup.hpp"
#include "ui_qt/core/hosting/engine_host.hpp"
#include "ui_qt/core/hosting/off_gui_thread.hpp"
#include "ui_qt/onboarding/seed_dialog.hpp"

namespace desktop {
namespace {

const QString VAULT_FILTERS = QStringLiteral("Encrypted vault (*.enc);;All files (*.*)");
const QString VAULT_FILTER = QStringLiteral("Encrypted vault (*.enc)");
constexpr int IMPORTED_TOAST_MS = 2200;

// The bytes of a vault file are ciphertext, but a restore wipes them like every other input.
struct WipedOnExit {
  corvane::Bytes& bytes;
  // OPENSSL_cleanse is used because a compiler may drop a plain memset on memory that is about to
  // be freed.
  ~WipedOnExit() { OPENSSL_cleanse(bytes.data(), bytes.size()); }
};

QString with_enc_suffix(QString path) {
  // "backup" becomes "backup.enc" and "vault.bak" becomes "vault.bak.enc", while "Backup.ENC"
  // stays as it is.
  if (!path.endsWith(QStringLiteral(".enc"), Qt::CaseInsensitive)) path += QStringLiteral(".enc");
  return path;
}

std::filesystem::path to_path(const QString& path) {
  // Goes through UTF-16, so a name with characters outside the system's 8-bit code page survives.
  return std::filesystem::path(path.toStdU16String());
}

QString restore_failure_text(const RestoreResult& result) {
  const QString detail = QString::fromStdString(result.detail);
  switch (result.outcome) {
    case RestoreOutcome::invalid_phrase:
      return QStringLiteral("Invalid backup password.");
    case RestoreOutcome::wrong_phrase:
      return QStringLiteral("Backup password does not unlock this file.");
    case RestoreOutcome::secrets_not_saved:
      return QStringLiteral("Failed saving local secrets:\n") + detail;
    // restored is listed to complete the switch; the caller asks for a text only when the outcome
    // is something else.
    case RestoreOutcome::not_finalized:
    case RestoreOutcome::restored:
      break;
  }
  return QStringLiteral("Import completed but failed to finalize:\n") + detail;
}

}  // namespace

VaultTransfer::VaultTransfer(EngineHost& host, QWidget& window, ToastManager& toasts,
                             std::function<void()> reload_views)
    : host_(host), window_(window), toasts_(toasts), reload_views_(std::move(reload_views)) {}

void VaultTransfer::_export_encrypted() {
  QString selected_filter = VAULT_FILTER;
  const QString chosen =
      QFileDialog::getSaveFileName(&window_, QStringLiteral("Export encrypted copy"), QString(),
                                   VAULT_FILTERS, &selected_filter);
  // An empty name means the dialog was cancelled, which ends the export without a toast.
  if (chosen.isEmpty()) return;
  const QString path = with_enc_suffix(chosen);
  try {
    host_.export_encrypted_copy(to_path(path));
  } catch (const std::exception& error) {
    toasts_.push(QStringLiteral("Export failed: ") + QString::fromUtf8(error.what()),
                 ToastKind::error);
    return;
  }
  toasts_.push(QStringLiteral("Exported encrypted vault."), ToastKind::success);
}

bool VaultTransfer::_import_encrypted() {
  const auto answer = QMessageBox::question(
      &window_, QStringLiteral("Import vault.enc"),
      QStringLiteral("This will replace the local vault on this device with the selected "
                     "vault.enc.\n\nContinue?"));
  if (answer != QMessageBox::Yes) return false;

  const QString path = QFileDialog::getOpenFileName(
      &window_, QStringLiteral("Select your vault.enc"), QString(), VAULT_FILTERS);
  if (path.isEmpty()) return false;

  corvane::Bytes image;
  // Holds a reference, so it wipes whatever image contains at the end, on each return and on an
  // exception. It has to be declared after image: locals are destroyed in reverse order, so the
  // wipe runs while the bytes still exist.
  const WipedOnExit wipe_image{image};
  try {
    // The capture converts the path here, so the task owns its own copy of it.
    image = run_off_gui_thread([file = to_path(path)] { return read_vault_copy(file); });
  } catch (const std::exception& error) {
    QMessageBox::critical(
        &window_, QStringLiteral("Talvane"),
        QStringLiteral("Couldn't read file:\n") + QString::fromUtf8(error.what()));
    return false;
  }

  SeedDialog dialog(&window_, {RECOVERY_PHRASE_WORDS},
                    QStringLiteral("Enter Backup/Add device password"));
  // Cancelling and an empty phrase are treated alike: the user is told that the password is
  // required, and the restore is not tried.
  if (dialog.exec() != QDialog::Accepted || dialog.seed_text().empty()) {
    QMessageBox::warning(&window_, QStringLiteral("Talvane"),
                         QStringLiteral("Backup/add-device password is required."));
    return false;
  }
  const RestoreResult result = restore_vault_copy(host_, image, dialog.seed_text());
  // The dialog lives until this function returns, so the phrase is cleared as soon as the restore
  // is done with it and before any message box waits for the user. If the restore raises, the
  // dialog's destructor clears it instead.
  dialog.clear_seed();
  if (result.outcome != RestoreOutcome::restored) {
    QMessageBox::critical(&window_, QStringLiteral("Talvane"), restore_failure_text(result));
    return false;
  }
  try {
    reload_views_();
  } catch (...) {
    // The views catch up with the next engine event; the vault is installed either way.
  }
  toasts_.push(QStringLiteral("Vault imported on this device."), ToastKind::success,
               IMPORTED_TOAST_MS);
  return true;
}

}  // namespace desktop
