#pragma once

#include <QSettings>
#include <QWidget>
#include <memory>

#include "bench/bench_host.hpp"
#include "corvane/text/json_text.hpp"
#include "support/temp_dir.hpp"
#include "ui_qt/app/toast_manager.hpp"
#include "ui_qt/vault/vault_tab.hpp"
#include "ui_qt/vault/vault_view.hpp"

namespace bench {

// The Vault tab as the main window builds it, in a window of 980 x 620, over an engine that
// holds `vault`: what every benchmark of a tab starts from.
struct VaultTabWindow {
  explicit VaultTabWindow(corvane::Json vault) {
    host = bench_host(vault_dir.path());
    host->restore_account(BENCH_KEY, std::move(vault));
    window.resize(980, 620);
    toasts = new desktop::ToastManager(&window);
    vault_tab = new desktop::VaultTab(host->engine(), *toasts, settings, vault_view, &window);
  }

  // Shows the window with `tab` filling it.
  void show(QWidget& tab) {
    tab.resize(window.size());
    window.show();
  }

  test_support::TempDir vault_dir;
  test_support::TempDir settings_dir;
  QSettings settings{QString::fromStdString((settings_dir.path() / "ui.ini").string()),
                     QSettings::IniFormat};
  desktop::VaultView vault_view{settings};
  std::unique_ptr<desktop::EngineHost> host;
  QWidget window;
  desktop::ToastManager* toasts = nullptr;
  desktop::VaultTab* vault_tab = nullptr;
};

}  // namespace bench
