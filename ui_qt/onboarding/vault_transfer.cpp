#include "ui_qt/onboarding/vault_transfer.hpp"

#include <openssl/crypto.h>
#include <QFileDialog>
#include <QMessageBox>

#include "corvane/file_ops.hpp"
#include "corvane/secrets_record.hpp"
#include "corvane/seed.hpp"
#include "corvane/vault_format.hpp"
#include "ui_qt/app/toast_manager.hpp"
#include "ui_qt/core/hosting/engine_host.hpp"
#include "ui_qt/core/hosting/off_gui_thread.hpp"
#include "ui_qt/onboarding/seed_dialog.hpp"

namespace desktop {
namespace {

const QString VAULT_FILTERS = QStringLiteral("Encrypted vault (*.enc);;All files (*.*)");
const QString VAULT_FILTER = QStringLiteral("Encrypted vault (*.enc)");
constexpr int IMPORTED_TOAST_MS = 2200;
// An exported vault of hundreds of thousands of logins is a few dozen MiB; anything far larger is
// not one, and is not read into memory.
constexpr std::size_t MAX_IMPORT_BYTES = std::size_t{256} << 20;

// The bytes of a vault file are ciphertext, but a restore wipes them like every other input.
struct WipedOnExit {
  corvane::Bytes& bytes;
  ~WipedOnExit() { OPENSSL_cleanse(bytes.data(), bytes.size()); }
};

QString with_enc_suffix(QString path) {
  if (!path.endsWith(QStringLiteral(".enc"), Qt::CaseInsensitive)) path += QStringLiteral(".enc");
  return path;
}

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
  if (chosen.isEmpty()) return;
  const QString path = with_enc_suffix(chosen);
  try {
    host_.export_encrypted_copy(to_path(path));
  } catch (const std::exception& error) {
    toasts_.push(QStringLiteral("Export failed: ") + QString::fromUtf8(error.what()),
                 QStringLiteral("error"));
    return;
  }
  toasts_.push(QStringLiteral("Exported encrypted vault."), QStringLiteral("success"));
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
  const WipedOnExit wipe_image{image};
  try {
    image = run_off_gui_thread(
        [file = to_path(path)] { return corvane::read_chosen_file(file, MAX_IMPORT_BYTES); });
  } catch (const std::exception& error) {
    QMessageBox::critical(
        &window_, QStringLiteral("Talvane"),
        QStringLiteral("Couldn't read file:\n") + QString::fromUtf8(error.what()));
    return false;
  }

  corvane::SecureBytes key;
  {
    SeedDialog dialog(&window_, {12}, QStringLiteral("Enter Backup/Add device password"));
    const bool accepted = dialog.exec() == QDialog::Accepted;
    if (!accepted || dialog.seed_text().empty()) {
      QMessageBox::warning(&window_, QStringLiteral("Talvane"),
                           QStringLiteral("Backup/add-device password is required."));
      return false;
    }
    try {
      const corvane::SecureString phrase =
          corvane::normalize_and_check(std::string_view(dialog.seed_text()));
      key = corvane::mnemonic_to_vault_key(phrase);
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
    document = run_off_gui_thread([&image, &key] {
      corvane::Json opened = corvane::_unwrap_any(image, key);
      if (!opened.is_object()) throw std::invalid_argument("not a vault document");
      return opened;
    });
  } catch (const std::exception&) {
    QMessageBox::critical(&window_, QStringLiteral("Talvane"),
                          QStringLiteral("Backup password does not unlock this file."));
    return false;
  }
  OPENSSL_cleanse(image.data(), image.size());

  try {
    host_.restore_account(key, std::move(document));
  } catch (const std::exception& error) {
    // Nothing was changed, or what was changed has been put back.
    const bool secrets_failed =
        dynamic_cast<const corvane::SecretsWriteError*>(&error) != nullptr ||
        dynamic_cast<const corvane::CredentialStoreError*>(&error) != nullptr;
    QMessageBox::critical(&window_, QStringLiteral("Talvane"),
                          (secrets_failed ? QStringLiteral("Failed saving local secrets:\n")
                                          : QStringLiteral("Import completed but failed to "
                                                           "finalize:\n")) +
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
