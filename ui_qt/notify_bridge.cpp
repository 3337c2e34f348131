#include "ui_qt/notify_bridge.hpp"

namespace desktop {

NotifyBridge::NotifyBridge() {
  qRegisterMetaType<corvane::Json>();
}

void NotifyBridge::hook(const corvane::Json& evt) noexcept {
  try {
    emit event(evt);
  } catch (...) {
    // The engine's step goes on whatever the window makes of its event.
  }
}

}  // namespace desktop
