#pragma once

#include <QObject>
#include <cstddef>
#include <deque>
#include <functional>

#include "ui_qt/core/hosting/engine_event.hpp"

namespace desktop {

// The GUI thread's queue of engine events: bounded (the oldest event is dropped when full) and
// drained a batch at a time on zero-delay timers, so that a burst cannot freeze the window.
// GUI thread only.
class EngineEventQueue {
 public:
  static constexpr std::size_t CAPACITY = 500;
  static constexpr std::size_t BATCH = 25;
  using Consumer = std::function<void(const EngineEvent& evt)>;

  // Drain passes run as timers of `context`; `consume` is called once per event.
  EngineEventQueue(QObject* context, Consumer consume);

  void _enqueue_engine_event(EngineEvent evt);
  void _drain_engine_events();
  std::size_t size() const { return _evt_q.size(); }

 private:
  void schedule_drain();

  QObject* context_;
  Consumer consume_;
  std::deque<EngineEvent> _evt_q;
  bool _evt_drain_scheduled = false;
};

}  // namespace desktop
