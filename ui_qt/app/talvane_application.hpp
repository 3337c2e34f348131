#pragma once

#include <QApplication>

namespace desktop {

// The Qt application with the GUI thread's last-resort reporter at the event-dispatch boundary:
// a failure that escapes a handler is reported and the program goes on.
class TalvaneApplication : public QApplication {
 public:
  TalvaneApplication(int& argc, char** argv);
  bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace desktop
