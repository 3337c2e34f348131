/*
 * Builds the main window and joins the engine to the tabs. Engine events arrive through
 * NotifyBridge, pass through the event queue and are then offered in turn to the status and view
 * code, the pairing question and the capture reviews. Tabs share one VaultView, which is told what
 * changed and passes it on to them. Collections and Settings are built late, so code here asks
 * whether they have been made before touching them. Preferences live in one QSettings object, read
 * during construction and written as they change or when the window closes. Closing also stops the
 * engine.
 */
#include "ui_qt/app/main_window.hpp"

#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMessageBox>
#include <QShortcut>
#include <QStackedWidget>
#include <QTabBar>
#include <QTimer>
#include <QTreeView>
#include <algorithm>
#include <utility>

#include "server/engine/engine.hpp"
#include "ui_qt/app/resources.hpp"
#include "ui_qt/app/toast_manager.hpp"
#include "ui_qt/capture/capture_setting.hpp"
#include "ui_qt/collections/collections_tab.hpp"
#include "ui_qt/core/hosting/engine_event_reaction.hpp"
#include "ui_qt/core/hosting/engine_host.hpp"
#include "ui_qt/core/hosting/notify_bridge.hpp"
#include "ui_qt/core/system/failure_reporting.hpp"
#include "ui_qt/core/system/ui_log.hpp"
#include "ui_qt/settings/settings_tab.hpp"
#include "ui_qt/style/app_font.hpp"
#include "ui_qt/vault/vault_tab.hpp"
#include "ui_qt/widgets/logo_overlay.hpp"
#include "ui_qt/widgets/windows_title_bar.hpp"

namespace desktop {
namespace {

constexpr int REFLOW_AGAIN_MS = 80;

// Where the tab widget keeps its pages. A page made there stays where it is when it is added as a
// tab; a page made elsewhere is moved there, and moving a built page has the application's style
// sheet style every widget in it again. Should the stack not be found, the tab widget itself is
// the parent and adding the page moves it, as it would anyway.
QWidget* page_stack_of(QTabWidget& tabs) {
  if (auto* stack = tabs.findChild<QStackedWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
    return stack;
  }
  return &tabs;
}

}  // namespace

// The order of construction matters: the toasts exist before the tabs that take them by reference,
// the tabs before the capture and transfer helpers, and all event consumers before the engine is
// told to send events.
MainWindow::MainWindow(EngineHost& host, NotifyBridge& notify)
    : host_(host),
      _settings(QStringLiteral("Talvane"), QStringLiteral("TalvaneUI")),
      vault_view_(_settings, this),
      autostart_(this_system_autostart()),
      events_(this, [this](const EngineEvent& evt) { route_engine_event(evt); }) {
  setWindowTitle(QStringLiteral("Talvane"));
  setWindowIcon(window_icon());
#if defined(_WIN32)
  // Both calls wait for the event loop, the second for half a second more. Naming this window as
  // the context drops them if it is destroyed first.
  QTimer::singleShot(0, this, [this] { _win_try_set_titlebar_dark(*this); });
  QTimer::singleShot(500, this, [this] { _win_try_set_titlebar_exact(*this); });
#endif
  resize(980, 620);

  setup_ui_logging();
  _install_global_exception_hooks([this](const std::string& message) {
    QMessageBox::critical(this, QStringLiteral("Talvane"), QString::fromStdString(message));
  });

  // Runs before the tabs exist, so it sets the application font and style sheet and returns early;
  // the tabs are then built with the right size from the start.
  _apply_app_font(_settings.value("font_size", DEFAULT_FONT_SIZE).toInt());

  setMenuWidget(build_header_bar());

  _tabs = new QTabWidget(this);
  _tabs->setObjectName("MainTabs");
  setCentralWidget(_tabs);
  logo_dx_ = _settings.value("logo_dx", 0).toInt();
  logo_dy_ = _settings.value("logo_dy", 0).toInt();
  _logo_overlay = new LogoOverlay(this);
  _logo_overlay->show();
  // Placing the logo also raises the toast layer, which is created further down. The request is
  // carried out on a later turn of the event loop, when construction is over.
  schedule_logo_placement();
  QTabBar* tab_bar = _tabs->tabBar();
  tab_bar->setCursor(Qt::PointingHandCursor);
  tab_bar->setMouseTracking(true);
  tab_bar->setAttribute(Qt::WA_Hover);
  // The logo hangs off the tab bar's corner, which moves when the tab bar is laid out again.
  tab_bar->installEventFilter(this);

  _toasts = new ToastManager(this);
  _toasts->setGeometry(rect());

  QWidget* const pages = page_stack_of(*_tabs);
  vault_tab_ = new VaultTab(host_.engine(), *_toasts, _settings, vault_view_, pages);
  site_opener_ = std::make_unique<SiteOpener>(host_.engine(), host_.process_starter(),
                                              open_with_desktop_services);
  // The function receives the page that is to be the tab's parent and runs when the contents are
  // first needed. Until then made() gives null, and everything the function captures must stay
  // alive.
  collections_page_ = new DeferredTabPage<CollectionsTab>(
      [this](QWidget& page) {
        return new CollectionsTab(host_.engine(), *_toasts, vault_view_, *site_opener_, &page);
      },
      pages);
  settings_page_ = new DeferredTabPage<SettingsTab>(
      [this](QWidget& page) {
        return new SettingsTab(host_, *_toasts, _settings, autostart_,
                               SettingsActions{
                                   .adjust_font = [this](int delta) { adjust_font(delta); },
                                   .export_vault = [this] { _export_vault_enc(); },
                                   .import_vault = [this] { _import_vault_enc_flow(this); },
                                   .clear_capture_dedupe = [this] { _clear_capture_dedupe(); },
                               },
                               &page);
      },
      pages);
  _tabs->addTab(vault_tab_, QStringLiteral("Vault"));
  _tabs->addTab(collections_page_, QStringLiteral("Collections"));
  _tabs->addTab(settings_page_, QStringLiteral("Settings"));

  transfer_ =
      std::make_unique<VaultTransfer>(host_, *this, *_toasts, [this] { show_loaded_vault(); });
  _install_capture_review_bridge();
  pair_consent_ = std::make_unique<PairConsentQuestion>(host_.engine(), *this);
  install_shortcuts();

  // Connected before the engine is given the bridge, so that no event sent in between is lost.
  connect(&notify, &NotifyBridge::event, this, &MainWindow::_enqueue_engine_event);
  host_.send_events_to(notify);
  // Covers an exit that does not go through closeEvent(). After an ordinary close the stop is
  // requested a second time, so stopping the engine has to tolerate repeated calls.
  connect(qApp, &QCoreApplication::aboutToQuit, this, &MainWindow::_shutdown_engine);

  reload_views();

  if (const QByteArray geometry = _settings.value("geometry").toByteArray(); !geometry.isEmpty()) {
    restoreGeometry(geometry);
  }
  if (const QVariant index = _settings.value("tab_index"); index.isValid()) {
    _tabs->setCurrentIndex(index.toInt());
  }
  // Connected last on purpose. Adding the first tab already makes it current, so an earlier
  // connection would store index 0 over a saved 2 before that value was read back.
  connect(_tabs, &QTabWidget::currentChanged, this,
          [this](int index) { _settings.setValue("tab_index", index); });
}

// The flag makes a second call do nothing, so reviews in progress are not replaced. The context
// refers to the engine, the toasts and this window, so those must outlive the reviews. Its clock
// gives seconds with a fraction: 1500 ms becomes 1.5.
void MainWindow::_install_capture_review_bridge() {
  if (_capture_bridge_installed) return;
  _capture_bridge_installed = true;
  capture_reviews_ = std::make_unique<CaptureReviews>(CaptureReviews::Context{
      .engine = host_.engine(),
      .toasts = *_toasts,
      .window = *this,
      .confirm_enabled = [this] { return _capture_confirm_enabled(); },
      .reload_views =
          [this] { vault_view_.mark_changed(VaultPart::logins | VaultPart::collections); },
      .run_bg =
          [this](BgJob job, BackgroundRunner::OnOk on_ok, BackgroundRunner::OnErr on_err) {
            _run_bg(std::move(job), std::move(on_ok), std::move(on_err));
          },
      .now = [] { return static_cast<double>(QDateTime::currentMSecsSinceEpoch()) / 1000.0; },
  });
  _capture_evt_handler = [this](const EngineEvent& evt) { capture_reviews_->handle(evt); };
}

// Builds the Settings tab if it does not exist yet. Code that should merely follow an existing tab
// uses made() instead.
SettingsTab& MainWindow::settings_tab() {
  return settings_page_->contents();
}

// Asks the most current source first: the check box if the Settings tab is made, then the vault,
// and the local setting if reading the vault throws. With nothing stored locally the answer is
// false.
bool MainWindow::_capture_confirm_enabled() {
  if (const SettingsTab* settings = settings_page_->made()) {
    return settings->capture_confirm_checked();
  }
  try {
    return vault_capture_confirm(host_.engine());
  } catch (...) {
    return _settings.value("capture_confirm", 0).toInt() != 0;
  }
}

void MainWindow::_clear_capture_dedupe() {
  capture_reviews_->_clear_capture_dedupe();
}

void MainWindow::adjust_font(int delta) {
  // pointSize() is -1 for a font sized in pixels; the default size then serves as the base. The
  // sum is clamped, so repeated steps stop at the limits.
  const int current = QApplication::font().pointSize();
  _apply_app_font(std::clamp((current > 0 ? current : DEFAULT_FONT_SIZE) + delta, MIN_FONT_SIZE,
                             MAX_FONT_SIZE));
}

void MainWindow::_apply_app_font(int size) {
  _settings.setValue("font_size", size);
  _settings.sync();
  QFont font = QApplication::font();
  font.setPointSize(size);
  QApplication::setFont(font);
  setStyleSheet(window_style_sheet(size));
  if (vault_tab_ == nullptr) return;  // at construction, before the tabs exist
  vault_tab_->view().header()->setFont(font);
  // A Settings tab made later shows the size it is made with.
  SettingsTab* settings = settings_page_->made();
  if (settings == nullptr) return;
  settings->show_font_size(size);
  // The labels are wrapped again once the event loop has turned and once more 80 ms later, because
  // the layout may still be settling after the font change. The tab is the context, so neither
  // call reaches a destroyed tab.
  QTimer::singleShot(0, settings, &SettingsTab::_reflow_settings_wrap_labels);
  QTimer::singleShot(REFLOW_AGAIN_MS, settings, &SettingsTab::_reflow_settings_wrap_labels);
}

void MainWindow::reload_views() {
  // A Collections tab not made yet hears nothing: it reads the vault when it is made.
  vault_view_.reload_now();
}

void MainWindow::clear_modes() {
  vault_tab_->_clear_modes();
  if (CollectionsTab* collections = collections_page_->made()) {
    collections->_set_col_action_mode(CollectionsTab::Mode::none);
  }
}

// Brings the views in line after the vault was loaded or replaced, both at start-up and after an
// import.
void MainWindow::show_loaded_vault() {
  reload_views();
  // A Settings tab not made yet reads the loaded vault when it is made.
  if (SettingsTab* settings = settings_page_->made()) settings->show_saved_capture_confirm();
}

void MainWindow::_export_vault_enc() {
  _export_encrypted();
}

void MainWindow::_export_encrypted() {
  transfer_->_export_encrypted();
}

// The parent argument is ignored; the transfer helper was given this window when it was made.
bool MainWindow::_import_vault_enc_flow(QWidget* /*parent*/) {
  return _import_encrypted();
}

bool MainWindow::_import_encrypted() {
  return transfer_->_import_encrypted();
}

// The status label starts without a parent and is owned by the header once the layout takes it in.
// It must exist before apply_status_dot(), which writes to it straight away.
QWidget* MainWindow::build_header_bar() {
  _ws_status = new QLabel(QStringLiteral("●"));
  _ws_status->setObjectName("ExtensionStatus");
  _ws_status->setAccessibleName(QStringLiteral("Extension status"));
  apply_status_dot(STATUS_DOT_INITIAL.colour, STATUS_DOT_INITIAL.tooltip);

  auto* header = new QWidget(this);
  header->setObjectName("HeaderBar");
  header->setAttribute(Qt::WA_StyledBackground);
  header->setFixedHeight(32);
  auto* layout = new QHBoxLayout(header);
  layout->setContentsMargins(10, 6, 12, 6);
  layout->setSpacing(10);
  layout->addStretch(1);
  layout->addWidget(_ws_status, 0, Qt::AlignRight);
  return header;
}

void MainWindow::install_shortcuts() {
  auto* copy_blob = new QShortcut(QKeySequence(QStringLiteral("Ctrl+P")), this);
  copy_blob->setContext(Qt::WindowShortcut);
  // The tab is looked up when the key is pressed, not when the shortcut is installed, so the
  // Settings tab stays unbuilt until it is wanted.
  connect(copy_blob, &QShortcut::activated, this, [this] { settings_tab()._copy_pairing_blob(); });
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  escape->setContext(Qt::WindowShortcut);
  connect(escape, &QShortcut::activated, this, &MainWindow::clear_modes);
  auto* find = new QShortcut(QKeySequence::Find, this);
  find->setContext(Qt::WindowShortcut);
  connect(find, &QShortcut::activated, this, [this] {
    _tabs->setCurrentWidget(vault_tab_);
    vault_tab_->focus_search();
  });
}

void MainWindow::apply_status_dot(const QString& colour, const QString& tooltip) {
  _ws_status->setStyleSheet(QStringLiteral("color: %1;").arg(colour));
  _ws_status->setToolTip(tooltip);
  // The dot shows its state by colour alone, so the same text is also given to screen readers.
  _ws_status->setAccessibleDescription(tooltip);
}

void MainWindow::_start_engine_ws_thread() {
  host_.start_engine_loop();
}

void MainWindow::_shutdown_engine() {
  host_.stop_engine();
}

void MainWindow::_run_bg(BgJob fn, BackgroundRunner::OnOk on_ok, BackgroundRunner::OnErr on_err) {
  background_._run_bg(std::move(fn), std::move(on_ok), std::move(on_err));
}

void MainWindow::_enqueue_engine_event(const EngineEvent& evt) {
  events_._enqueue_engine_event(evt);
}

void MainWindow::_drain_engine_events() {
  events_._drain_engine_events();
}

// Offers one event to three consumers in a fixed order. Each has its own try block, so a failing
// status update cannot keep a pairing question or a capture review from seeing the event.
void MainWindow::route_engine_event(const EngineEvent& evt) {
  try {
    _on_engine_event(evt);
  } catch (...) {
    // Each consumer's failure stays its own.
  }
  try {
    pair_consent_->handle(evt);
  } catch (...) {
    // As above.
  }
  if (!_capture_evt_handler) return;
  try {
    _capture_evt_handler(evt);
  } catch (...) {
    // As above.
  }
}

void MainWindow::_on_engine_event(const EngineEvent& evt) {
  try {
    // Compares with the deferred page itself, since that is the widget the tab bar holds; this
    // works whether or not its contents are built.
    const EngineEventReaction reaction = reaction_to_engine_event(
        evt, _tabs->currentWidget() == collections_page_, host_.engine().extension_ready());
    if (reaction.status_dot) {
      apply_status_dot(reaction.status_dot->colour, reaction.status_dot->tooltip);
    }
    if (reaction.toast) {
      _toasts->push(reaction.toast->text, reaction.toast->kind, reaction.toast->ms);
    }
    if (reaction.used_domain) vault_view_.mark_used(*reaction.used_domain);
    VaultParts changed;
    // setFlag() with false leaves the flag clear. An event that reloads neither part therefore
    // gives an empty set, for which the view announces nothing.
    changed.setFlag(VaultPart::logins, reaction.reload_vault);
    changed.setFlag(VaultPart::collections, reaction.reload_collections);
    vault_view_.mark_changed(changed);
  } catch (...) {
    // A view that fails to follow one event still follows the next.
  }
}

void MainWindow::closeEvent(QCloseEvent* event) {
  if (CollectionsTab* collections = collections_page_->made()) {
    collections->detach_colsite_remove_x();
  }
  // Preferences are saved before the engine is stopped, so a slow stop cannot cost the user the
  // window's state.
  save_preferences();
  _shutdown_engine();
  QMainWindow::closeEvent(event);
}

// Also called when the desktop session ends, so it must stay free of steps that close the window
// or stop the engine.
void MainWindow::save_preferences() {
  // Losing a piece of UI state must not keep the window open or the engine running.
  vault_view_.save_last_used_now();
  try {
    _settings.setValue("geometry", saveGeometry());
    _settings.sync();
  } catch (...) {
  }
}

void MainWindow::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  // A resize can arrive during construction, before the toast layer exists. Later the layer is
  // kept as large as the whole window.
  if (_toasts != nullptr) _toasts->setGeometry(rect());
  schedule_logo_placement();
}

void MainWindow::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  schedule_logo_placement();
}

void MainWindow::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  // Other change events, such as those for a new title or font, end here, as do those that arrive
  // before the logo is made.
  if (event->type() != QEvent::WindowStateChange || _logo_overlay == nullptr) return;
  if (isMinimized()) {
    _logo_overlay->hide();
  } else {
    _logo_overlay->show();
    schedule_logo_placement();
  }
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == _tabs->tabBar() && event->type() == QEvent::Resize) schedule_logo_placement();
  // The event is passed on and not consumed, so the tab bar still handles its own resize.
  return QMainWindow::eventFilter(watched, event);
}

// Folds many requests into one: five resize events within a single turn of the event loop move the
// logo once. The flag is cleared before placing, so a request raised by the placement itself is
// scheduled and not lost.
void MainWindow::schedule_logo_placement() {
  if (logo_placement_pending_) return;
  logo_placement_pending_ = true;
  QTimer::singleShot(0, this, [this] {
    logo_placement_pending_ = false;
    place_logo();
  });
}

void MainWindow::place_logo() {
  const QTabBar* tab_bar = _tabs->tabBar();
  const QPoint corner = tab_bar->mapTo(this, tab_bar->rect().topRight());
  // With a logo 125 wide in a window 980 wide, a corner at x = 600 gives 600 - 125 + 500 = 975,
  // which is clamped to 980 - 125 = 855. A corner at y = 32 gives -18, which becomes 0. The inner
  // max() keeps the upper bound from going below zero in a window smaller than the logo, as
  // std::clamp needs ordered bounds.
  const int x = corner.x() - _logo_overlay->width() + 500 + logo_dx_;
  const int y = corner.y() - 50 + logo_dy_;
  _logo_overlay->move(std::clamp(x, 0, std::max(0, width() - _logo_overlay->width())),
                      std::clamp(y, 0, std::max(0, height() - _logo_overlay->height())));
  // The order decides the stacking: the logo goes above the tabs, then the toasts go above the
  // logo so that it never covers a message.
  _logo_overlay->raise();
  _toasts->raise();
}

}  // namespace desktop
