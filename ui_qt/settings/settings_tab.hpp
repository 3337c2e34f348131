#pragma once

#include <QList>
#include <QWidget>
#include <functional>

class QLabel;
class QPushButton;
class QSettings;
class QVBoxLayout;

namespace server {
class Engine;
}

namespace desktop {

class Autostart;
class EngineHost;
class ToastManager;
class ToggleSwitch;

// What the Settings tab asks of the window it sits in.
struct SettingsActions {
  std::function<void(int delta)> adjust_font;
  std::function<void()> export_vault;
  std::function<void()> import_vault;
  // Lets a capture that was already offered for review be offered again at once.
  std::function<void()> clear_capture_dedupe;
};

// The "Settings" tab: font size, capture confirmation, start at login, factory reset, pairing
// the extension, moving the vault between devices, importing passwords, and About.
class SettingsTab : public QWidget {
  Q_OBJECT
 public:
  static constexpr int PAIRING_SECONDS = 120;
  static constexpr int CLIPBOARD_CLEAR_MS = 120000;
  static constexpr int CLOSE_AFTER_RESET_MS = 600;
  static constexpr int CONTENT_MAX_WIDTH = 980;

  SettingsTab(EngineHost& host, ToastManager& toasts, QSettings& settings,
              const Autostart& autostart, SettingsActions actions, QWidget* parent = nullptr);

  // Opens the engine's pairing window for two minutes and puts the pairing blob on the
  // clipboard, from where it is cleared again after two minutes unless replaced meanwhile.
  void _copy_pairing_blob();
  void _factory_reset();
  // Adds the logins of a CSV export of passwords, after showing what that would do.
  void _import_passwords();
  void _on_autostart_toggled(bool enabled);
  void _reflow_settings_wrap_labels();
  static void _reflow_wrap_label(QLabel& label);

  void show_font_size(int size);
  // Sets the capture-confirmation switch to the vault's setting, without counting as a change.
  void show_saved_capture_confirm();
  bool capture_confirm_checked() const;

 private:
  QWidget* build_content();
  QWidget* build_font_row();
  QWidget* _add_capture_confirm_toggle();
  QWidget* build_startup_group();
  QWidget* build_account_group();
  QWidget* build_transfer_group();
  QWidget* build_about_group();
  QLabel* wrapped_hint(const QString& text);
  void on_capture_confirm_toggled(bool enabled);
  bool saved_capture_confirm() const;

  EngineHost& host_;
  ToastManager& toasts_;
  QSettings& settings_;
  const Autostart& autostart_system_;
  SettingsActions actions_;
  QLabel* font_size_ = nullptr;
  ToggleSwitch* capture_confirm_ = nullptr;
  ToggleSwitch* autostart_ = nullptr;
  QList<QLabel*> wrapped_hints_;
};

}  // namespace desktop
