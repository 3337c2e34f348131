#pragma once

#include <QWidget>

namespace server {
class Engine;
}

namespace desktop {

class ToastManager;

// The "Settings" tab. Its page is empty until the settings arrive; copying the pairing blob is
// already reachable through the window's Ctrl+P.
class SettingsTab : public QWidget {
  Q_OBJECT
 public:
  static constexpr int PAIRING_SECONDS = 120;
  static constexpr int CLIPBOARD_CLEAR_MS = 120000;

  SettingsTab(server::Engine& engine, ToastManager& toasts, QWidget* parent = nullptr);

  // Opens the engine's pairing window for two minutes and puts the pairing blob on the
  // clipboard, from where it is cleared again after two minutes unless replaced meanwhile.
  void _copy_pairing_blob();

 private:
  server::Engine& engine_;
  ToastManager& toasts_;
};

}  // namespace desktop
