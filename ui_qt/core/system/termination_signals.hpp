#pragma once

#include <QObject>

class QSocketNotifier;

namespace desktop {

// Turns SIGTERM and SIGINT (what a session's logout, a service manager and Ctrl+C send) into a
// Qt signal on the GUI thread, so that the program ends the way closing its window does: the
// engine stopped in order, the window's preferences saved. One per process; the handlers only
// write a byte to a pipe, the one thing a signal handler may safely do here.
class TerminationSignals : public QObject {
  Q_OBJECT
 public:
  TerminationSignals();
  ~TerminationSignals() override;
  TerminationSignals(const TerminationSignals&) = delete;
  TerminationSignals& operator=(const TerminationSignals&) = delete;

  // Whether a signal has arrived, also before anything listened.
  bool requested() const { return requested_; }

 signals:
  void termination_requested();

 private:
  void on_signal();

  QSocketNotifier* notifier_ = nullptr;
  bool requested_ = false;
};

}  // namespace desktop
