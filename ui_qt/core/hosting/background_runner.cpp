/*
 * Runs a job on a pool thread and carries its result or failure back as a queued signal. _run_bg
 * connects the callbacks and registers the signal object before the pool starts the job; BgRun
 * then emits one of the two signals, and the matching release drops the registration.
 */
#include "ui_qt/core/hosting/background_runner.hpp"

#include <exception>

namespace desktop {

BgRun::BgRun(BgJob fn, std::shared_ptr<BgSignals> outcome)
    : fn_(std::move(fn)), outcome_(std::move(outcome)) {}

void BgRun::run() {
  QVariant result;
  try {
    result = fn_();
  } catch (const std::exception& error) {
    emit outcome_->err(QString::fromUtf8(error.what()));
    return;
  } catch (...) {
    emit outcome_->err(QStringLiteral("unknown failure"));
    return;
  }
  emit outcome_->ok(result);
}

void BackgroundRunner::_run_bg(BgJob fn, OnOk on_ok, OnErr on_err) {
  // The pool thread may hold the last reference after the GUI thread let go: delete the signal
  // object on its own thread.
  const std::shared_ptr<BgSignals> outcome(new BgSignals,
                                           [](BgSignals* object) { object->deleteLater(); });
  const BgSignals* key = outcome.get();
  if (on_ok) QObject::connect(outcome.get(), &BgSignals::ok, &receiver_, std::move(on_ok));
  // Connected after on_ok, and Qt calls slots in connection order, so running() still counts the
  // job while its callback executes.
  QObject::connect(outcome.get(), &BgSignals::ok, &receiver_,
                   [this, key](const QVariant&) { release(key); });
  if (on_err) QObject::connect(outcome.get(), &BgSignals::err, &receiver_, std::move(on_err));
  QObject::connect(outcome.get(), &BgSignals::err, &receiver_,
                   [this, key](const QString&) { release(key); });
  _bg_tasks.emplace(key, outcome);
  pool_.start(new BgRun(std::move(fn), outcome));
}

}  // namespace desktop
