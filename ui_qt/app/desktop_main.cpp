#include "ui_qt/app/desktop_main.hpp"

#include <QApplication>
#include <QMessageBox>
#include <QSessionManager>
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "ui_qt/app/clipboard.hpp"
#include "ui_qt/app/main_window.hpp"
#include "ui_qt/app/resources.hpp"
#include "ui_qt/app/talvane_application.hpp"
#include "ui_qt/core/hosting/api_version_check.hpp"
#include "ui_qt/core/hosting/engine_host.hpp"
#include "ui_qt/core/hosting/freed_memory.hpp"
#include "ui_qt/core/hosting/notify_bridge.hpp"
#include "ui_qt/core/system/failure_reporting.hpp"
#include "ui_qt/core/system/single_instance.hpp"
#include "ui_qt/core/system/startup_messages.hpp"
#include "ui_qt/core/system/termination_signals.hpp"
#include "ui_qt/core/system/ui_log.hpp"
#include "ui_qt/onboarding/onboarding_gate.hpp"
#include "ui_qt/style/theme.hpp"

namespace desktop {
namespace {

// A later start asked for the window: the running copy comes forward, or its open dialog while
// the window is not shown yet (first-run set-up).
void bring_to_front(MainWindow& window) {
  if (!window.isVisible()) {
    if (QWidget* dialog = QApplication::activeModalWidget()) {
      dialog->raise();
      dialog->activateWindow();
    }
    return;
  }
  if (window.isMinimized()) window.showNormal();
  window.raise();
  window.activateWindow();
}

// Runs the window until the event loop ends; returns the exit status.
int run_window(EngineHost& host, MainWindow& window, const TerminationSignals& termination) {
  const std::shared_ptr<const corvane::Secrets> secrets = host.engine().secrets();
  if (secrets->keychain_error && !secrets->keychain_error->empty()) {
    QMessageBox::critical(&window, keychain_error_title(),
                          keychain_error_text(QString::fromStdString(*secrets->keychain_error)));
    window.close();
    return 0;
  }
  if (!_run_onboarding_if_needed(host, window) || termination.requested()) {
    window.close();
    return 0;
  }
  try {
    host.ensure_engine_started();
  } catch (const corvane::VaultLoadError& error) {
    QMessageBox::critical(&window, QStringLiteral("Talvane"),
                          vault_load_error_text(QString::fromUtf8(error.what())));
    window.close();
    return 0;
  } catch (...) {
    ui_logger().error("ensure_engine_started failed: " + describe_current_exception());
  }
  window.show_loaded_vault();
  release_freed_memory();
  try {
    window._start_engine_ws_thread();
  } catch (...) {
    ui_logger().error("WS start failed: " + describe_current_exception());
  }
  if (termination.requested()) {
    window.close();
    return 0;
  }
  window.show();
  return TalvaneApplication::exec();
}

}  // namespace

int run_desktop(int argc, char** argv, std::unique_ptr<EngineHost> host) {
  if (const auto mismatch = engine_api_mismatch(host->engine().engine_info())) {
    std::cerr << *mismatch << std::endl;
    return 1;
  }
  const std::unique_ptr<SingleInstance> instance = SingleInstance::claim(host->data_folder());
  if (instance->role() == SingleInstance::Role::first) host->prefetch_vault();

  TalvaneApplication app(argc, argv);
  instance->connect_to_other_copies();
  if (instance->role() == SingleInstance::Role::handed_over) {
    std::cerr << "Talvane is already running for this user; its window was brought forward."
              << std::endl;
    return 0;
  }
  TerminationSignals termination;
  // Desktop shells match the window to the installed desktop entry by this name.
  TalvaneApplication::setDesktopFileName(QStringLiteral("org.talvane.Talvane"));
  if (const QIcon icon = _app_icon(); !icon.isNull()) TalvaneApplication::setWindowIcon(icon);
  _apply_theme(app);
  apply_talvane_theme(app);
  NotifyBridge notify;
  int status = 0;
  bool engine_thread_abandoned = false;
  {
    MainWindow window(*host, notify);
    QObject::connect(instance.get(), &SingleInstance::activation_requested, &window,
                     [&window] { bring_to_front(window); });
    // Ends as closing the window does, also from inside a dialog's own event loop.
    QObject::connect(&termination, &TerminationSignals::termination_requested, &window, [&window] {
      window.close();
      QCoreApplication::exit(0);
    });
    // A session that ends keeps what the window would store when closed.
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &window,
                     [&window](QSessionManager&) { window.save_preferences(); });
    status = run_window(*host, window, termination);
    host->stop_engine();
    clear_copied_secrets_now();
    engine_thread_abandoned = host->engine_loop_alive();
  }
  if (engine_thread_abandoned) {
    // An engine thread that ignored the stop request still uses the engine: end the process
    // without tearing down what it runs on.
    std::fflush(nullptr);
    std::_Exit(status);
  }
  return status;
}

}  // namespace desktop
