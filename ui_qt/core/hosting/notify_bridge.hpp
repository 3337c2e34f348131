#pragma once

#include <QObject>

#include "ui_qt/core/hosting/engine_event.hpp"

namespace desktop {

// Carries engine events from whichever thread raises them to the GUI thread, where the bridge
// lives: an emission from another thread is queued, one on the GUI thread is delivered at once.
class NotifyBridge : public QObject {
  Q_OBJECT
 public:
  NotifyBridge();
  // The engine's notify hook; callable from any thread, never fails.
  void hook(const corvane::Json& evt) noexcept;

 signals:
  void event(const desktop::EngineEvent& evt);
};

}  // namespace desktop
