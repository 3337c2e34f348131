#pragma once

#include <QObject>
#include <QRunnable>
#include <QString>
#include <QThreadPool>
#include <QVariant>
#include <functional>
#include <map>
#include <memory>

namespace desktop {

// The two outcomes of a background job; created on the GUI thread, so that slots connected to
// them run there.
class BgSignals : public QObject {
  Q_OBJECT
 signals:
  void ok(const QVariant& value);
  void err(const QString& message);
};

using BgJob = std::function<QVariant()>;

// A job for Qt's global thread pool: runs `fn` and emits its result or its failure's message.
class BgRun : public QRunnable {
 public:
  BgRun(BgJob fn, std::shared_ptr<BgSignals> outcome);
  void run() override;

 private:
  BgJob fn_;
  std::shared_ptr<BgSignals> outcome_;
};

// Runs slow work off the GUI thread and brings its outcome back to it. Each job stays registered
// (`_bg_tasks`) until it has reported. The runner's end waits for the jobs still running, since
// they use what their owner lent them (the engine, a save under way), and drops their outcomes:
// the callbacks belong to what goes with the runner.
class BackgroundRunner {
 public:
  using OnOk = std::function<void(const QVariant& value)>;
  using OnErr = std::function<void(const QString& message)>;

  void _run_bg(BgJob fn, OnOk on_ok = {}, OnErr on_err = {});
  std::size_t running() const { return _bg_tasks.size(); }

 private:
  void release(const BgSignals* outcome) { _bg_tasks.erase(outcome); }

  std::map<const BgSignals*, std::shared_ptr<BgSignals>> _bg_tasks;
  // The receiver of every outcome: Qt drops what is still queued for it when it goes.
  QObject receiver_;
  // The runner's own threads, declared last: going first, the pool waits for its jobs while the
  // receiver their outcomes are queued to still exists.
  QThreadPool pool_;
};

}  // namespace desktop
