#pragma once

#include <QMetaType>
#include <memory>

#include "corvane/text/json_text.hpp"

namespace desktop {

// An engine event on its way to the GUI thread. Qt's queued signal and the window's event queue
// copy it; every copy shares one map, and a password the event carries (a captured login) is
// wiped when the last copy goes.
class EngineEvent {
 public:
  EngineEvent() = default;
  explicit EngineEvent(corvane::Json evt) : held_(std::make_shared<const Held>(std::move(evt))) {}

  const corvane::Json& json() const {
    static const corvane::Json none;
    return held_ ? held_->json : none;
  }

 private:
  struct Held {
    explicit Held(corvane::Json evt) : json(std::move(evt)) {}
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    ~Held() { corvane::wipe_password_member(json); }
    corvane::Json json;
  };
  std::shared_ptr<const Held> held_;
};

}  // namespace desktop

// Engine events travel between threads inside Qt signals.
Q_DECLARE_METATYPE(desktop::EngineEvent)
