/*
 * Buffers engine events and hands them to the consumer from timer passes. The scheduled flag keeps
 * a burst of arrivals down to one pending timer.
 */
#include "ui_qt/core/hosting/engine_event_queue.hpp"

#include <QTimer>

namespace desktop {

EngineEventQueue::EngineEventQueue(QObject* context, Consumer consume)
    : context_(context), consume_(std::move(consume)) {}

void EngineEventQueue::_enqueue_engine_event(EngineEvent evt) {
  if (_evt_q.size() >= CAPACITY) _evt_q.pop_front();
  _evt_q.push_back(std::move(evt));
  if (!_evt_drain_scheduled) schedule_drain();
}

void EngineEventQueue::schedule_drain() {
  _evt_drain_scheduled = true;
  QTimer::singleShot(0, context_, [this] { _drain_engine_events(); });
}

void EngineEventQueue::_drain_engine_events() {
  _evt_drain_scheduled = false;
  // With 60 events waiting, successive passes handle 25, 25 and 10.
  for (std::size_t handled = 0; handled < BATCH && !_evt_q.empty(); ++handled) {
    // Taken out before the call, since the consumer may enqueue and so change the deque.
    const EngineEvent evt = std::move(_evt_q.front());
    _evt_q.pop_front();
    try {
      consume_(evt);
    } catch (...) {
      // One event's failure must not hold up the next.
    }
  }
  if (!_evt_q.empty()) schedule_drain();
}

}  // namespace desktop
