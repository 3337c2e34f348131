/*
 * Passes events on to Qt inside a catch-all, so an exception from a handler is reported and the
 * event counts as not handled.
 */
#include "ui_qt/app/talvane_application.hpp"

#include "ui_qt/core/system/failure_reporting.hpp"

namespace desktop {

TalvaneApplication::TalvaneApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TalvaneApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (...) {
    report_gui_failure();
    return false;
  }
}

}  // namespace desktop
