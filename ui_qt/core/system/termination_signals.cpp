/*
 * Carries a termination signal from the signal handler to Qt's event loop through a socket pair:
 * the handler writes a byte, the notifier wakes, and on_signal emits termination_requested once.
 * The pair is kept at file level because a signal handler is given no object to work on. On
 * Windows the constructor and destructor do nothing.
 */
#include "ui_qt/core/system/termination_signals.hpp"

#include <QSocketNotifier>
#include <array>
#include <cerrno>
#include <csignal>

#if !defined(_WIN32)
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace desktop {
namespace {

constexpr std::array HANDLED_SIGNALS{SIGTERM, SIGINT};

#if !defined(_WIN32)
// The pipe's two ends: the handler writes to [0], the GUI thread reads [1].
int signal_pipe[2] = {-1, -1};

extern "C" void on_termination_signal(int) {
  // The handler can interrupt code that is about to read errno, so the value is put back
  // afterwards.
  const int saved_errno = errno;
  const char byte = 1;
  [[maybe_unused]] const auto written = ::write(signal_pipe[0], &byte, 1);
  errno = saved_errno;
}
#endif

}  // namespace

TerminationSignals::TerminationSignals() {
#if !defined(_WIN32)
  // Non-blocking ends matter twice: a full buffer cannot hang the handler, and the drain loop in
  // on_signal stops when nothing is left.
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, signal_pipe) != 0) {
    return;  // without the pipe the system's default ending stays
  }
  notifier_ = new QSocketNotifier(signal_pipe[1], QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, &TerminationSignals::on_signal);
  struct sigaction action {};
  action.sa_handler = on_termination_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (const int handled : HANDLED_SIGNALS) ::sigaction(handled, &action, nullptr);
#endif
}

TerminationSignals::~TerminationSignals() {
#if !defined(_WIN32)
  if (notifier_ == nullptr) return;
  // Default handling comes back before the descriptors close, so that a later signal does not
  // write to a closed or reused one.
  for (const int handled : HANDLED_SIGNALS) std::signal(handled, SIG_DFL);
  delete notifier_;
  ::close(signal_pipe[0]);
  ::close(signal_pipe[1]);
  signal_pipe[0] = signal_pipe[1] = -1;
#endif
}

void TerminationSignals::on_signal() {
#if !defined(_WIN32)
  char drained[16];
  while (::read(signal_pipe[1], drained, sizeof drained) > 0) {
  }
#endif
  if (requested_) return;  // a second Ctrl+C while closing changes nothing
  requested_ = true;
  emit termination_requested();
}

}  // namespace desktop
