#pragma once

#include <QStringList>

#include "support/desktop_host.hpp"
#include "ui_qt/app/main_window.hpp"
#include "ui_qt/app/toast_manager.hpp"

namespace test_support {

// The messages of the toasts the window shows now, oldest first.
inline QStringList toast_messages(desktop::MainWindow& window) {
  QStringList messages;
  for (const desktop::Toast* toast : window.toasts().toasts()) messages << toast->message();
  return messages;
}

}  // namespace test_support
