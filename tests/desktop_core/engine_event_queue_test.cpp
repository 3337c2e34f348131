/*
 * Checks that engine events wait in a bounded queue and reach the handler in batches on the Qt
 * event loop. _enqueue_engine_event stores an event and schedules a drain. _drain_engine_events
 * hands over up to 25 events in order and leaves the rest to later turns of the loop. The tests
 * either call the drain themselves or let the loop run it.
 */
#include "ui_qt/core/hosting/engine_event_queue.hpp"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QObject>
#include <QTimer>
#include <vector>

namespace {

using corvane::Json;
using desktop::EngineEvent;
using desktop::EngineEventQueue;

// One turn of the event loop: runs the drain pass that is due, not the one it schedules.
void one_turn() {
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents(QEventLoop::AllEvents);
}

TEST(EngineEventQueue, SixHundredEventsKeepTheLastFiveHundredHandledTwentyFivePerTurn) {
  QObject context;
  std::vector<int> handled;
  EngineEventQueue queue(
      &context, [&](const EngineEvent& evt) { handled.push_back(evt.json()["n"].get<int>()); });
  // Events 0 to 99 are pushed out as the newer ones arrive, which leaves 100 to 599.
  for (int n = 0; n < 600; ++n)
    queue._enqueue_engine_event(EngineEvent(Json{{"evt", "peek"}, {"n", n}}));
  EXPECT_EQ(queue.size(), 500u);
  EXPECT_TRUE(handled.empty());

  queue._drain_engine_events();
  EXPECT_EQ(handled.size(), 25u);
  // Other work queued now runs before the queue is through: the loop turns between batches.
  std::size_t handled_when_the_loop_turned = 0;
  // Notes how far the queue had got when the timer fired. A value of 500 would mean that the drain
  // had kept the loop busy to the end.
  QTimer::singleShot(0, &context, [&] { handled_when_the_loop_turned = handled.size(); });
  while (queue.size() > 0) QCoreApplication::processEvents();
  EXPECT_GT(handled_when_the_loop_turned, 0u);
  EXPECT_LT(handled_when_the_loop_turned, 500u);
  ASSERT_EQ(handled.size(), 500u);
  for (int i = 0; i < 500; ++i) ASSERT_EQ(handled[i], 100 + i);
}

TEST(EngineEventQueue, AFailingEventDoesNotStopTheNext) {
  QObject context;
  std::vector<int> handled;
  EngineEventQueue queue(&context, [&](const EngineEvent& event) {
    const Json& evt = event.json();
    // The exception must stay inside the drain, and event 2 from the same batch must still be
    // handled.
    if (evt["n"] == 1) throw std::runtime_error("handler failed");
    handled.push_back(evt["n"].get<int>());
  });
  for (int n = 0; n < 3; ++n) queue._enqueue_engine_event(EngineEvent(Json{{"n", n}}));
  queue._drain_engine_events();
  EXPECT_EQ(handled, (std::vector<int>{0, 2}));
}

TEST(EngineEventQueue, EnqueueSchedulesOneDrainOnTheEventLoop) {
  QObject context;
  int handled = 0;
  EngineEventQueue queue(&context, [&](const EngineEvent&) { ++handled; });
  queue._enqueue_engine_event(EngineEvent(Json{{"n", 1}}));
  // Both events are queued before the loop turns, so a single pass has to handle the two of them.
  queue._enqueue_engine_event(EngineEvent(Json{{"n", 2}}));
  EXPECT_EQ(handled, 0);
  one_turn();
  EXPECT_EQ(handled, 2);
  EXPECT_EQ(queue.size(), 0u);
}

TEST(EngineEventQueue, HoldsACopyThatLaterChangesDoNotReach) {
  QObject context;
  std::vector<Json> handled;
  EngineEventQueue queue(&context, [&](const EngineEvent& evt) { handled.push_back(evt.json()); });
  Json evt{{"evt", "ws"}, {"status", "connected"}};
  queue._enqueue_engine_event(EngineEvent(evt));
  evt["status"] = "closed";
  queue._drain_engine_events();
  ASSERT_EQ(handled.size(), 1u);
  EXPECT_EQ(handled[0]["status"], "connected");
}

}  // namespace
