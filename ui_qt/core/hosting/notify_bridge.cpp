#include "ui_qt/core/hosting/notify_bridge.hpp"

namespace desktop {

NotifyBridge::NotifyBridge() {
  qRegisterMetaType<EngineEvent>();
}

void NotifyBridge::hook(const corvane::Json& evt) noexcept {
  try {
    emit event(EngineEvent(evt));
  } catch (...) {
    // The engine's step goes on whatever the window makes of its event.
  }
}

}  // namespace desktop
