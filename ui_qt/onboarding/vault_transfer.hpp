#pragma once

#include <functional>

class QWidget;

namespace desktop {

class EngineHost;
class ToastManager;

// Moving a vault between devices as its encrypted file: export a copy of the vault file, and
// restore one with its recovery phrase, replacing this device's vault and secrets. Runs on the
// GUI thread; every dialog belongs to `window`.
class VaultTransfer {
 public:
  VaultTransfer(EngineHost& host, QWidget& window, ToastManager& toasts,
                std::function<void()> reload_views);

  // The export flow: choose a file, copy the vault file there, say how it went.
  void _export_encrypted();

  // The restore flow; true exactly when a vault was installed. Each refusal explains itself.
  bool _import_encrypted();

 private:
  EngineHost& host_;
  QWidget& window_;
  ToastManager& toasts_;
  std::function<void()> reload_views_;
};

}  // namespace desktop
