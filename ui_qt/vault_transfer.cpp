/*
 * Saves an encrypted copy of the vault to a file the user picks, or replaces the local vault with
 * the contents of such a file. Export only settles the path and leaves the writing to the engine
 * host. Import runs in a fixed order: confirm, read the file, derive the key from the typed
 * phrase, decrypt, store the key, install the document, reload the views. A failure in any step up
 * to the install shows a message and returns false, and the host is not asked to change anything
 * before decryption has succeeded.
 */
#include "ui_qt/vault_transfer.hpp"

#include <QFileDialog>
#include <QMessageBox>
#include <openssl/crypto.h>

#include "corvane/file_ops.hpp"
#include "corvane/seed.hpp"
#include "corvane/vault_format.hpp"
#include "ui_qt/engine_host.hpp"
#include "ui_qt/seed_dialog.hpp"
#include "ui_qt/toast_manager.hpp"

namespace desktop {
namespace {

const QString VAULT_FILTERS = QStringLiteral("Encrypted vault (*.enc);;All files (*.*)");
const QString VAULT_FILTER = QStringLiteral("Encrypted vault (*.enc)");
constexpr int IMPORTED_TOAST_MS = 2200;

// The bytes of a vault file are ciphertext, but a restore wipes them like every other input.
struct WipedOnExit {
  // A reference, so the destructor wipes whatever buffer the vector owns at scope exit, including
  // one assigned after this guard was made.
  corvane::Bytes& bytes;
  ~WipedOnExit() { OPENSSL_cleanse(bytes.data(), bytes.size()); }
};

// The check ignores case: "backup" becomes "backup.enc", "backup.txt" becomes "backup.txt.enc",
// and "Backup.ENC" stays as it is.
QString with_enc_suffix(QString path) {
  if (!path.endsWith(QStringLiteral(".enc"), Qt::CaseInsensitive)) path += QStringLiteral(".enc");
  return path;
}

// Goes through UTF-16, so names outside the system's narrow code page survive the conversion on
// Windows.
std::filesystem::path to_path(const QString& path) {
  return std::filesystem::path(path.toStdU16String());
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
  QString reason;
  try {
    if (host_.export_encrypted_copy(to_path(path))) {
      toasts_.push(QStringLiteral("Exported encrypted vault."), QStringLiteral("success"));
      return;
    }
  } catch (const std::exception& error) {
    reason = QString::fromUtf8(error.what());
  }
  toasts_.push(QStringLiteral("Export failed: ") + reason, QStringLiteral("error"));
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
  // Declared after the image, so it is destroyed first and wipes the bytes while the vector still
  // owns them; this covers the early returns below.
  const WipedOnExit wipe_image{image};
  try {
    image = corvane::read_file(to_path(path));
  } catch (const std::exception& error) {
    QMessageBox::critical(&window_, QStringLiteral("Talvane"),
                          QStringLiteral("Couldn't read file:\n") + QString::fromUtf8(error.what()));
    return false;
  }

  // Lives outside the dialog's block because both decryption and the host need it after the dialog
  // is gone.
  corvane::SecureBytes key;
  {
    SeedDialog dialog(&window_, {12}, QStringLiteral("Enter Backup/Add device password"));
    const bool accepted = dialog.exec() == QDialog::Accepted;
    // Accepting with nothing typed is handled like cancelling.
    if (!accepted || dialog.seed_text().empty()) {
      QMessageBox::warning(&window_, QStringLiteral("Talvane"),
                           QStringLiteral("Backup/add-device password is required."));
      return false;
    }
    try {
      const corvane::SecureString phrase =
          corvane::normalize_and_check(std::string_view(dialog.seed_text()));
      key = corvane::mnemonic_to_vault_key(phrase);
      // Throwing here sends an empty key down the same path as a phrase that fails the check, so
      // both end in one message.
      if (key.empty()) throw corvane::InvalidMnemonic();
    } catch (const std::exception&) {
      dialog.clear_seed();
      QMessageBox::critical(&window_, QStringLiteral("Talvane"),
                            QStringLiteral("Invalid backup password."));
      return false;
    }
    dialog.clear_seed();
  }

  corvane::Json document;
  try {
    document = corvane::_unwrap_any(image, key);
    // Data that decrypts to something other than a JSON object is refused here, before it could
    // replace the vault.
    if (!document.is_object()) throw std::invalid_argument("not a vault document");
  } catch (const std::exception&) {
    QMessageBox::critical(&window_, QStringLiteral("Talvane"),
                          QStringLiteral("Backup password does not unlock this file."));
    return false;
  }
  OPENSSL_cleanse(image.data(), image.size());

  try {
    // The key goes first: if it cannot be stored, the function returns with the restored document
    // never installed.
    host_.store_new_install(key);
  } catch (const std::exception& error) {
    QMessageBox::critical(&window_, QStringLiteral("Talvane"),
                          QStringLiteral("Failed saving local secrets:\n") +
                              QString::fromUtf8(error.what()));
    return false;
  }

  try {
    host_.install_restored_vault(std::move(document));
  } catch (const std::exception& error) {
    QMessageBox::critical(&window_, QStringLiteral("Talvane"),
                          QStringLiteral("Import completed but failed to finalize:\n") +
                              QString::fromUtf8(error.what()));
    return false;
  }
  try {
    reload_views_();
  } catch (...) {
    // The views catch up with the next engine event; the vault is installed either way.
  }
  toasts_.push(QStringLiteral("Vault imported on this device."), QStringLiteral("success"),
               IMPORTED_TOAST_MS);
  return true;
}

}  // namespace desktop
