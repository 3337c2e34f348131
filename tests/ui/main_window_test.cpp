/*
 * Runs the real main window against a harness host and checks its frame, its reactions to engine
 * events, the engine thread's life, lazily made tabs, saved geometry, the logo's position and
 * background jobs. Events enter either through the engine's hook, which may be called on any
 * thread, or directly through the window's own handlers. Work that crosses threads shows up only
 * once the GUI thread processes events, so those tests poll with a time limit instead of checking
 * at once. The last tests use the job runner and the named thread without a window.
 */
#include "ui_qt/app/main_window.hpp"

#include <gtest/gtest.h>

#include <atomic>

#include <QApplication>
#include <QTabBar>
#include <QTest>
#include <QThread>
#include <latch>
#include <thread>

#include "corvane/vault/vault_document.hpp"
#include "support/engine_test_peer.hpp"
#include "ui/desktop_harness.hpp"
#include "ui_qt/app/toast_manager.hpp"
#include "ui_qt/collections/collections_tab.hpp"
#include "ui_qt/settings/settings_tab.hpp"
#include "ui_qt/widgets/logo_overlay.hpp"

namespace {

using corvane::Json;
using desktop::MainWindow;
using test_support::child;
using test_support::process_events_until;

class MainWindowTest : public testing::Test {
 protected:
  // Window geometry and the open tab outlive a window in the UI settings store, so without this a
  // test would start from what an earlier one left.
  void SetUp() override { test_support::clear_ui_settings(); }
  test_support::DesktopHarness harness;
};

TEST_F(MainWindowTest, BuildsTheFrame) {
  MainWindow window(*harness.host, harness.notify);
  EXPECT_EQ(window.windowTitle(), "Talvane");
  EXPECT_EQ(window.size(), QSize(980, 620));
  const QTabWidget& tabs = child<QTabWidget>(window, "MainTabs");
  ASSERT_EQ(tabs.count(), 3);
  EXPECT_EQ(tabs.tabText(0), "Vault");
  EXPECT_EQ(tabs.tabText(1), "Collections");
  EXPECT_EQ(tabs.tabText(2), "Settings");
  EXPECT_EQ(window.centralWidget(), &tabs);
  const QWidget* header = window.menuWidget();
  ASSERT_NE(header, nullptr);
  EXPECT_EQ(header->objectName(), "HeaderBar");
  EXPECT_EQ(header->height(), 32);
  const QLabel& status_dot = child<QLabel>(window, "ExtensionStatus");
  EXPECT_EQ(status_dot.text(), "●");
  // Amber also stands for a lost connection: the next test sees this same colour again after the
  // extension has gone.
  EXPECT_EQ(status_dot.styleSheet(), "color: #ffaa00;");
  EXPECT_EQ(status_dot.toolTip(), "Local extension status");
  EXPECT_EQ(test_support::toasts_of(window).geometry(), window.rect());
}

TEST_F(MainWindowTest, StatusDotFollowsTheExtensionThroughTheEngineHook) {
  MainWindow window(*harness.host, harness.notify);
  const QLabel& status_dot = child<QLabel>(window, "ExtensionStatus");
  // The count is set before the event goes out, so a window that reads it while handling the event
  // finds the new value.
  server::EngineTestPeer::set_ready_connections(harness.engine(), 1);
  server::EngineTestPeer::notify(harness.engine(), server::EngineEventKind::ws,
                                 {{"status", "ready"}});
  ASSERT_TRUE(process_events_until([&] { return status_dot.toolTip() == "Extension connected"; }));
  EXPECT_EQ(status_dot.styleSheet(), "color: #35c46a;");

  // From the engine's own thread the event is queued to the GUI thread.
  std::thread engine_thread([&] {
    server::EngineTestPeer::set_ready_connections(harness.engine(), 0);
    server::EngineTestPeer::notify(harness.engine(), server::EngineEventKind::ws,
                                   {{"status", "closed_bad_json"}});
  });
  // The join proves only that the event was sent. The dot changes later, when the wait below lets
  // the GUI thread process its queue.
  engine_thread.join();
  ASSERT_TRUE(process_events_until(
      [&] { return status_dot.toolTip() == "Extension idle / disconnected"; }));
  EXPECT_EQ(status_dot.styleSheet(), "color: #ffaa00;");
}

TEST_F(MainWindowTest, EventReactionsShowToastsAndMarkSitesUsed) {
  MainWindow window(*harness.host, harness.notify);
  window.show();
  // Calling the handler directly skips the queue, so the toasts can be checked without running the
  // event loop.
  window._on_engine_event(desktop::EngineEvent(
      Json{{"evt", "login"}, {"status", "started"}, {"domain", "example.com"}}));
  window._on_engine_event(desktop::EngineEvent(Json{{"evt", "vault_save"}, {"status", "failed"}}));
  const auto toasts = test_support::toasts_of(window).toasts();
  ASSERT_EQ(toasts.size(), 2);
  EXPECT_EQ(toasts[0]->message(), "Logging into example.com…");
  EXPECT_EQ(toasts[1]->kind(), desktop::ToastKind::error);
  // The "started" status is enough to mark the site as used; no event for a finished login is sent
  // here.
  EXPECT_GT(test_support::vault_view_of(window).last_used().last_used("example.com"), 0.0);
}

TEST_F(MainWindowTest, ACaptureHandlerThatFailsDoesNotStopTheNextEvent) {
  MainWindow window(*harness.host, harness.notify);
  int seen = 0;
  // Throws for the first event only. A count of 2 then shows that the second event still reached
  // the handler, and the dot's tooltip shows that the window's own reaction to it ran too.
  window._capture_evt_handler = [&](const desktop::EngineEvent&) {
    if (++seen == 1) throw std::runtime_error("review failed");
  };
  window._enqueue_engine_event(desktop::EngineEvent(corvane::Json{{"evt", "capture"}}));
  window._enqueue_engine_event(
      desktop::EngineEvent(corvane::Json{{"evt", "ws"}, {"status", "closed"}}));
  // One drain has to handle both queued events, including the one that follows the failure.
  window._drain_engine_events();
  EXPECT_EQ(seen, 2);
  EXPECT_EQ(child<QLabel>(window, "ExtensionStatus").toolTip(), "Extension idle / disconnected");
}

TEST_F(MainWindowTest, EngineThreadIsNamedListensAndStopsOnceOnClose) {
  MainWindow window(*harness.host, harness.notify);
  window._start_engine_ws_thread();
  // The port stays 0 until the server listens, which happens on the engine's thread some time
  // after the start call returns.
  ASSERT_TRUE(process_events_until([&] { return harness.engine().listening_port() != 0; }));
  EXPECT_TRUE(harness.host->engine_loop_alive());
  window._start_engine_ws_thread();  // a live thread is not started twice

  int events_after_close = 0;
  // Connected only after the engine is up, so events from its start are not counted.
  QObject::connect(&harness.notify, &desktop::NotifyBridge::event, [&] { ++events_after_close; });
  window.close();
  // There is no wait here: `close()` must return with the loop already ended.
  EXPECT_FALSE(harness.host->engine_loop_alive());
  // The closing window gets no more events: the hook now ignores them.
  server::EngineTestPeer::notify(harness.engine(), server::EngineEventKind::ws,
                                 {{"status", "connected"}});
  EXPECT_EQ(events_after_close, 0);
  window._shutdown_engine();  // the about-to-quit call does nothing more
  EXPECT_FALSE(harness.host->engine_loop_alive());
}

TEST_F(MainWindowTest, ClosingBeforeTheEngineThreadStartedDoesNotWait) {
  MainWindow window(*harness.host, harness.notify);
  window.close();
  EXPECT_FALSE(harness.host->engine_loop_alive());
}

// The Collections and Settings tabs are left out of the first frame; each is made when the user
// first opens it, complete in the frame that shows it and with what changed meanwhile.
TEST_F(MainWindowTest, LaterTabsAreMadeWhenFirstOpenedAndShowTheStateOfThatMoment) {
  harness.host->restore_account(test_support::DesktopHarness::VAULT_KEY,
                                corvane::new_empty_document(1));
  MainWindow window(*harness.host, harness.notify);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  EXPECT_EQ(window.findChild<desktop::CollectionsTab*>(), nullptr);
  EXPECT_EQ(window.findChild<desktop::SettingsTab*>(), nullptr);

  // The size changes while no Settings tab exists to hear of it, so the tab must read the current
  // size when it is made.
  window._apply_app_font(15);
  auto& tabs = child<QTabWidget>(window, "MainTabs");
  tabs.setCurrentIndex(2);
  // No events are processed after the switch, so the tab has to be made inside `setCurrentIndex`.
  const auto* settings = window.findChild<desktop::SettingsTab*>();
  ASSERT_NE(settings, nullptr);
  EXPECT_TRUE(settings->isVisible());
  EXPECT_EQ(test_support::font_size_shown(*settings), "15 pt");

  tabs.setCurrentIndex(1);
  const auto* collections = window.findChild<desktop::CollectionsTab*>();
  ASSERT_NE(collections, nullptr);
  EXPECT_TRUE(collections->isVisible());
}

TEST_F(MainWindowTest, TabAndGeometryAreTheSameAfterARestart) {
  QByteArray geometry;
  {
    MainWindow window(*harness.host, harness.notify);
    window.show();
    window.resize(800, 560);
    child<QTabWidget>(window, "MainTabs").setCurrentIndex(2);
    // Taken just before closing, to be compared with what the store holds once the second window
    // is up.
    geometry = window.saveGeometry();
    window.close();
  }
  // A second harness stands for the restarted program. The settings are not cleared in between, so
  // the tab and the size can come back from them.
  test_support::DesktopHarness again;
  MainWindow window(*again.host, again.notify);
  EXPECT_EQ(child<QTabWidget>(window, "MainTabs").currentIndex(), 2);
  EXPECT_EQ(window.size(), QSize(800, 560));
  EXPECT_EQ(test_support::ui_setting("geometry").toByteArray(), geometry);
}

TEST_F(MainWindowTest, MinimisingHidesTheLogoAndRestoringPlacesItAgain) {
  MainWindow window(*harness.host, harness.notify);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  const desktop::LogoOverlay& logo = child<desktop::LogoOverlay>(window, "BigLogoOverlay");
  // The logo's left edge lies 375 pixels right of the tab bar's top right corner and its top 50
  // above it, both kept inside the window. In a window 980 wide, a corner at x 300 gives 675,
  // while one at x 600 gives 975, cut to 855. A corner at y 32 gives -18, raised to 0. It is
  // worked out anew at each poll, because the layout may still be moving the bar.
  const auto expected_place = [&] {
    const QTabBar* bar = child<QTabWidget>(window, "MainTabs").tabBar();
    const QPoint corner = bar->mapTo(&window, bar->rect().topRight());
    return QPoint(std::clamp(corner.x() - 125 + 500, 0, window.width() - 125),
                  std::clamp(corner.y() - 50, 0, window.height() - 75));
  };
  ASSERT_TRUE(process_events_until([&] { return logo.pos() == expected_place(); }));
  // Kept so that restoring is compared with the place before minimising, not with a newly computed
  // one.
  const QPoint placed = logo.pos();

  window.setWindowState(Qt::WindowMinimized);
  QCoreApplication::processEvents();
  EXPECT_TRUE(logo.isHidden());
  window.setWindowState(Qt::WindowNoState);
  ASSERT_TRUE(process_events_until([&] { return logo.isVisible(); }));
  EXPECT_EQ(logo.pos(), placed);
}

TEST_F(MainWindowTest, BackgroundJobsReportOnTheGuiThread) {
  MainWindow window(*harness.host, harness.notify);
  QThread* ok_thread = nullptr;
  QVariant value;
  QString failure;
  // The success callback notes the thread it runs on, which must be the GUI thread although the
  // job itself ran in the background.
  window._run_bg([] { return QVariant(42); },
                 [&](const QVariant& result) {
                   value = result;
                   ok_thread = QThread::currentThread();
                 });
  // The success callback is left empty because this job throws; the exception's `what()` text
  // arrives as the failure message.
  window._run_bg([]() -> QVariant { throw std::runtime_error("disk full"); }, {},
                 [&](const QString& message) { failure = message; });
  // Waits for both outcomes together, since either job may finish first.
  ASSERT_TRUE(process_events_until([&] { return value.isValid() && !failure.isEmpty(); }));
  EXPECT_EQ(value.toInt(), 42);
  EXPECT_EQ(ok_thread, QThread::currentThread());
  EXPECT_EQ(failure, "disk full");
}

TEST(BackgroundRunner, ItsEndWaitsForAJobStillRunningAndDropsItsOutcome) {
  // `started` and `leaving` fix the order: the job is surely running before the runner's scope
  // ends, and it can finish only once the test has let it go. These flags are declared outside
  // that scope because the job uses them by reference.
  std::latch started(1);
  std::atomic<bool> leaving{false};
  std::atomic<bool> finished{false};
  bool called = false;
  {
    desktop::BackgroundRunner runner;
    runner._run_bg(
        [&] {
          started.count_down();
          // Still at work when the runner's end begins.
          while (!leaving.load()) std::this_thread::yield();
          finished = true;
          return QVariant(1);
        },
        [&](const QVariant&) { called = true; });
    // Without this wait the runner could end before the job had begun, and the test would not
    // cover a running job.
    started.wait();
    leaving = true;
  }
  // What the job used may go now: the runner's end waited for it.
  EXPECT_TRUE(finished.load());
  // Gives an outcome that was still queued its chance to arrive; only after this does `called`
  // being false prove that it was dropped.
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents();
  EXPECT_FALSE(called);
}

TEST(NamedThread, AThreadThatIgnoresTheStopIsAbandonedAfterTheLimit) {
  std::latch release(1);
  desktop::NamedThread thread("Talvane-WS", [&] { release.wait(); });
  EXPECT_TRUE(thread.alive());
  // The limit of 50 ms passes while the thread still waits on the latch. `join_for` then reports
  // false and leaves the thread running, so a later join can still succeed.
  EXPECT_FALSE(thread.join_for(std::chrono::milliseconds(50)));
  EXPECT_TRUE(thread.alive());
  release.count_down();
  // This join must succeed before the test returns, because the thread uses the local `release` by
  // reference.
  EXPECT_TRUE(thread.join_for(std::chrono::seconds(10)));
  EXPECT_FALSE(thread.alive());
}

TEST(NamedThread, CarriesItsNameAtTheSystemLevel) {
  std::string seen;
  desktop::NamedThread thread("Talvane-WS", [&] {
    // Linux limits a thread name to 16 bytes with its closing zero; "Talvane-WS" takes 11.
    char name[16] = {};
    pthread_getname_np(pthread_self(), name, sizeof name);
    seen = name;
  });
  // Only after the join may `seen` be read, as the thread writes it without a lock.
  ASSERT_TRUE(thread.join_for(std::chrono::seconds(10)));
  EXPECT_EQ(seen, "Talvane-WS");
}

}  // namespace
