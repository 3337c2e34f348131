/*
 * Sends failures through an event handler, the top of a named thread and a direct report, then
 * checks what reaches the log and the dialog callback. The fixture collects dialog messages in
 * `dialogs` and reads the log back from a file in its own temporary directory. Logger and hooks
 * belong to the process, so each test installs them first and takes them down after.
 */
#include "ui_qt/core/system/failure_reporting.hpp"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <fstream>
#include <sstream>

#include "support/temp_dir.hpp"
#include "ui_qt/core/hosting/named_thread.hpp"
#include "ui_qt/core/system/ui_log.hpp"

namespace {

// Points the process's UI logger at a fresh file for one test.
class FailureReportingTest : public testing::Test {
 protected:
  void SetUp() override {
    desktop::ui_logger().set_file(
        std::make_unique<desktop::RotatingLogFile>(dir.path() / "ui.log"));
    desktop::_install_global_exception_hooks(
        [this](const std::string& message) { dialogs.push_back(message); });
  }
  void TearDown() override {
    // The installed callback captures `this`, so it has to be replaced while the fixture still
    // exists.
    desktop::_install_global_exception_hooks({});
    desktop::ui_logger().set_file(nullptr);
  }
  std::string log_text() const {
    std::ifstream in(dir.path() / "ui.log");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  test_support::TempDir dir;
  std::vector<std::string> dialogs;
};

// An object whose handler fails on a user event.
class FailingReceiver : public QObject {
 public:
  bool event(QEvent* event) override {
    if (event->type() == QEvent::User) throw std::runtime_error("handler broke");
    return QObject::event(event);
  }
};

TEST_F(FailureReportingTest, FailureInAnEventHandlerIsLoggedAndShownAndTheProgramGoesOn) {
  FailingReceiver receiver;
  QCoreApplication::postEvent(&receiver, new QEvent(QEvent::User));
  // Delivers the posted event inside this call, so the log and `dialogs` can be checked right
  // after it.
  QCoreApplication::sendPostedEvents(&receiver);
  EXPECT_NE(log_text().find("[ERROR] Unhandled exception: std::runtime_error: handler broke"),
            std::string::npos);
  EXPECT_EQ(dialogs,
            std::vector<std::string>{"An unexpected error occurred. See ui.log for details."});

  // A second identical failure must give a second dialog: reporting is not limited to the first
  // one.
  QCoreApplication::postEvent(&receiver, new QEvent(QEvent::User));
  QCoreApplication::sendPostedEvents(&receiver);
  EXPECT_EQ(dialogs.size(), 2u);
}

TEST_F(FailureReportingTest, FailureAtTheTopOfAThreadIsLoggedWithoutADialog) {
  desktop::NamedThread thread("Talvane-WS", [] { throw std::logic_error("loop died"); });
  // The join comes before the log is read, since the failure is written from the other thread.
  ASSERT_TRUE(thread.join_for(std::chrono::seconds(10)));
  EXPECT_NE(log_text().find(
                "[ERROR] Unhandled thread exception (Talvane-WS): std::logic_error: loop died"),
            std::string::npos);
  EXPECT_TRUE(dialogs.empty());
}

TEST_F(FailureReportingTest, AFailingDialogIsSwallowed) {
  desktop::_install_global_exception_hooks(
      [](const std::string&) { throw std::runtime_error("no"); });
  try {
    // An int has no `what()`, so the log can give only its type.
    throw 42;
  } catch (...) {
    desktop::report_gui_failure();
  }
  EXPECT_NE(log_text().find("Unhandled exception: int"), std::string::npos);
}

}  // namespace
