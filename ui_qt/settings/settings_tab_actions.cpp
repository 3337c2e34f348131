// What the Settings tab's switches and buttons do.
#include <QMessageBox>
#include <QSettings>
#include <QTimer>

#include "server/engine/engine.hpp"
#include "server/vault/vault_settings.hpp"
#include "ui_qt/app/clipboard.hpp"
#include "ui_qt/app/toast_manager.hpp"
#include "ui_qt/app/vault_change.hpp"
#include "ui_qt/core/hosting/engine_host.hpp"
#include "ui_qt/core/system/autostart.hpp"
#include "ui_qt/settings/settings_tab.hpp"
#include "ui_qt/vault/password_import.hpp"
#include "ui_qt/widgets/toggle_switch.hpp"

namespace desktop {
namespace {

constexpr int UNSUPPORTED_TOAST_MS = 2800;

// Flags are stored as the integers 1 and 0, so a reader of the key must expect a number. The sync
// writes the value out at once instead of waiting for Qt's own delayed write.
void store_flag(QSettings& settings, const char* key, bool value) {
  settings.setValue(key, value ? 1 : 0);
  settings.sync();
}

}  // namespace

void SettingsTab::_copy_pairing_blob() {
  try {
    host_.engine().enable_pairing_mode(PAIRING_SECONDS);
  } catch (...) {
    // The blob pairs the extension even without the window.
  }
  try {
    // Fetching the blob comes first: if that throws, the clipboard keeps what it had and the error
    // toast below is shown.
    copy_then_clear_later(QString::fromStdString(host_.engine().pairing_blob_b64url()),
                          CLIPBOARD_CLEAR_MS);
    toasts_.push("Pairing mode enabled (2 min). Open extension Options now. (Blob copied too.)",
                 ToastKind::success);
  } catch (...) {
    toasts_.push("Failed to enable pairing/copy pairing blob.", ToastKind::error);
  }
}

void SettingsTab::on_capture_confirm_toggled(bool enabled) {
  // The mutator's return value is taken before the two direct assignments, so it reflects
  // _mut_set_capture_confirm alone.
  const VaultChangeResult result = apply_vault_change(
      host_.engine(), "settings-capture-confirm",
      [enabled](corvane::Json& vault) {
        const bool changed = server::_mut_set_capture_confirm(vault, enabled);
        vault["settings"]["capture_confirm"] = enabled;
        vault["settings"]["require_capture_confirm"] = enabled;
        return changed;
      },
      QStringLiteral("Saved locally. Engine not reachable; will apply after engine is "
                     "available."));
  // Stored even when the vault change failed; the "Saved locally" message above depends on this
  // write.
  store_flag(settings_, "capture_confirm", enabled);
  // The callback is optional, and calling an empty std::function would throw.
  if (actions_.clear_capture_dedupe) actions_.clear_capture_dedupe();
  if (!result.failure) {
    toasts_.push(enabled ? QStringLiteral("Capture confirmation: ON")
                         : QStringLiteral("Capture confirmation: OFF"),
                 ToastKind::success);
  } else {
    toasts_.push(*result.failure, result.kept() ? ToastKind::error : ToastKind::warn);
  }
}

void SettingsTab::_on_autostart_toggled(bool enabled) {
  const bool done = autostart_system_.set(enabled);
  store_flag(settings_, "launch_on_start", enabled);
  // Tested before the result of set(), so an unsupported system gets its own longer toast and not
  // the general failure message.
  if (!autostart_system_._autostart_supported()) {
    toasts_.push(QStringLiteral("Autostart isn’t supported on this OS yet."), ToastKind::warn,
                 UNSUPPORTED_TOAST_MS);
    return;
  }
  if (done) {
    toasts_.push(
        enabled ? QStringLiteral("Launch on start: ON") : QStringLiteral("Launch on start: OFF"),
        ToastKind::success);
    return;
  }
  {
    // The switch goes back to what the system reports. With its signals blocked, this correction
    // does not pass for another change by the user.
    const QSignalBlocker quiet(autostart_);
    autostart_->setChecked(autostart_system_._autostart_current());
  }
  toasts_.push(QStringLiteral("Failed to update startup setting."), ToastKind::error);
}

void SettingsTab::_import_passwords() {
  import_passwords(host_.engine(), *window(), toasts_);
}

void SettingsTab::_factory_reset() {
  const auto answer = QMessageBox::question(
      this, QStringLiteral("Confirm"),
      QStringLiteral("This will delete local secrets and require onboarding again. Continue?"));
  // Closing the box or choosing No ends here with nothing deleted.
  if (answer != QMessageBox::Yes) return;
  try {
    host_.factory_reset();
  } catch (const std::exception&) {
    toasts_.push(QStringLiteral("Factory reset failed."), ToastKind::error);
    return;
  }
  toasts_.push(QStringLiteral("Secrets cleared. Please restart the app."), ToastKind::warn);
  QWidget* main_window = window();
  // The 600 ms delay leaves the toast readable before the window closes. With main_window as the
  // timer's context, the callback is dropped if the window is destroyed earlier.
  QTimer::singleShot(CLOSE_AFTER_RESET_MS, main_window, [main_window] { main_window->close(); });
}

}  // namespace desktop
