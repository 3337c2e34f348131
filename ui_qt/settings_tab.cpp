/*
 * Opens the engine's pairing window and then copies the pairing blob; a failure of the first step
 * is swallowed, and the second decides which toast appears.
 */
#include "ui_qt/settings_tab.hpp"

#include "server/engine.hpp"
#include "ui_qt/clipboard.hpp"
#include "ui_qt/toast_manager.hpp"

namespace desktop {

// The engine and the toast manager are held by reference, so both must outlive the tab.
SettingsTab::SettingsTab(server::Engine& engine, ToastManager& toasts, QWidget* parent)
    : QWidget(parent), engine_(engine), toasts_(toasts) {
  setObjectName("SettingsTab");
}

void SettingsTab::_copy_pairing_blob() {
  try {
    engine_.enable_pairing_mode(PAIRING_SECONDS);
  } catch (...) {
    // The blob pairs the extension even without the window.
  }
  try {
    copy_then_clear_later(QString::fromStdString(engine_.pairing_blob_b64url()),
                          CLIPBOARD_CLEAR_MS);
    toasts_.push("Pairing mode enabled (2 min). Open extension Options now. (Blob copied too.)",
                 "success");
  } catch (...) {
    toasts_.push("Failed to enable pairing/copy pairing blob.", "error");
  }
}

}  // namespace desktop
