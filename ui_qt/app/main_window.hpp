#pragma once

#include <QLabel>
#include <QMainWindow>
#include <QSettings>
#include <QTabWidget>
#include <functional>
#include <memory>

#include "ui_qt/browser/pair_consent_question.hpp"
#include "ui_qt/browser/site_opener.hpp"
#include "ui_qt/capture/capture_reviews.hpp"
#include "ui_qt/core/hosting/background_runner.hpp"
#include "ui_qt/core/hosting/engine_event_queue.hpp"
#include "ui_qt/core/system/autostart.hpp"
#include "ui_qt/onboarding/vault_transfer.hpp"
#include "ui_qt/vault/vault_view.hpp"
#include "ui_qt/widgets/deferred_tab_page.hpp"

namespace desktop {

class CollectionsTab;
class EngineHost;
class LogoOverlay;
class NotifyBridge;
class SettingsTab;
class ToastManager;
class VaultTab;

// The main window: header bar with the extension status dot, the three tabs, the floating logo
// and the toasts. It routes engine events to the views, starts the host's engine loop and stops
// the engine when it closes.
class MainWindow : public QMainWindow {
  Q_OBJECT
 public:
  MainWindow(EngineHost& host, NotifyBridge& notify);

  void _start_engine_ws_thread();
  void _shutdown_engine();
  void _run_bg(BgJob fn, BackgroundRunner::OnOk on_ok = {}, BackgroundRunner::OnErr on_err = {});
  void _enqueue_engine_event(const EngineEvent& evt);
  void _drain_engine_events();
  void _on_engine_event(const EngineEvent& evt);

  // The application font: applied at construction from the stored size, and on every change.
  void adjust_font(int delta);
  void _apply_app_font(int size);

  // The Vault list and the Collections tree, refilled from the engine's vault: after it is
  // loaded or replaced.
  void reload_views();
  // Escape: every tab leaves its mode.
  void clear_modes();
  // Once the vault has loaded at start-up (the window is built before it): the views, and the
  // settings read from the vault while the window was built with none loaded.
  void show_loaded_vault();

  // Moving the vault between devices (the Settings tab's buttons and the first-run choice).
  void _export_vault_enc();
  void _export_encrypted();
  // `parent` is accepted from every caller; the flow's dialogs belong to this window.
  bool _import_vault_enc_flow(QWidget* parent = nullptr);
  bool _import_encrypted();

  // The second consumer of every engine event (captured logins); empty when none.
  std::function<void(const EngineEvent&)> _capture_evt_handler;
  void _install_capture_review_bridge();
  // Whether captured logins wait for the user's confirmation; never fails.
  bool _capture_confirm_enabled();
  void _clear_capture_dedupe();

  // The Settings tab is made when first shown, or here when asked for earlier.
  SettingsTab& settings_tab();
  // The last-used map and the window geometry, stored at once (closing does it too).
  void save_preferences();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* build_header_bar();
  void install_shortcuts();
  void schedule_logo_placement();
  void place_logo();
  void apply_status_dot(const QString& colour, const QString& tooltip);
  void route_engine_event(const EngineEvent& evt);

  EngineHost& host_;
  QSettings _settings;
  QLabel* _ws_status = nullptr;
  QTabWidget* _tabs = nullptr;
  LogoOverlay* _logo_overlay = nullptr;
  ToastManager* _toasts = nullptr;
  VaultTab* vault_tab_ = nullptr;
  DeferredTabPage<CollectionsTab>* collections_page_ = nullptr;
  DeferredTabPage<SettingsTab>* settings_page_ = nullptr;
  VaultView vault_view_;
  std::unique_ptr<VaultTransfer> transfer_;
  std::unique_ptr<SiteOpener> site_opener_;
  std::unique_ptr<CaptureReviews> capture_reviews_;
  std::unique_ptr<PairConsentQuestion> pair_consent_;
  bool _capture_bridge_installed = false;
  Autostart autostart_;
  int logo_dx_ = 0;
  int logo_dy_ = 0;
  bool logo_placement_pending_ = false;
  BackgroundRunner background_;
  EngineEventQueue events_;
};

}  // namespace desktop
