#pragma once

#include <QEventLoop>
#include <QThread>
#include <exception>
#include <optional>
#include <utility>

namespace desktop {

// Runs `work` on a thread of its own while the GUI thread keeps painting and serving timers (user
// input waits, as it would under a modal dialog), then returns its result or rethrows its
// failure. For slow steps inside a flow that must answer before it goes on, such as reading and
// opening a chosen vault file.
template <class Work>
auto run_off_gui_thread(Work work) -> decltype(work()) {
  using Result = decltype(work());
  std::optional<Result> result;
  std::exception_ptr failure;
  QThread* const thread = QThread::create([&] {
    try {
      result.emplace(work());
    } catch (...) {
      failure = std::current_exception();
    }
  });
  QEventLoop waiting;
  QObject::connect(thread, &QThread::finished, &waiting, &QEventLoop::quit);
  thread->start();
  // The finished signal is queued to this thread, so one sent before exec() starts still ends it.
  if (!thread->isFinished()) waiting.exec(QEventLoop::ExcludeUserInputEvents);
  thread->wait();
  delete thread;
  if (failure) std::rethrow_exception(failure);
  return std::move(*result);
}

}  // namespace desktop
