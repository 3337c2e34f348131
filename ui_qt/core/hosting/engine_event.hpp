#pragma once

#include <QMetaType>
#include <memory>
#include <optional>

#include "corvane/text/json_text.hpp"
#include "server/engine/engine_event_kind.hpp"

namespace desktop {

// An engine event on its way to the GUI thread, its kind read once where it arrives. Qt's queued
// signal and the window's event queue copy it; every copy shares one map, and a password the
// event carries (a captured login) is wiped when the last copy goes.
class EngineEvent {
 public:
  EngineEvent() = default;
  explicit EngineEvent(corvane::Json evt) : held_(std::make_shared<const Held>(std::move(evt))) {}

  // Nullopt for an event of a kind this desktop does not know.
  std::optional<server::EngineEventKind> kind() const { return held_ ? held_->kind : std::nullopt; }
  bool is(server::EngineEventKind wanted) const { return kind() == wanted; }
  const corvane::Json& json() const {
    static const corvane::Json none;
    return held_ ? held_->json : none;
  }

 private:
  struct Held {
    explicit Held(corvane::Json evt);
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    ~Held() { corvane::wipe_password_member(json); }
    corvane::Json json;
    std::optional<server::EngineEventKind> kind;
  };
  std::shared_ptr<const Held> held_;
};

}  // namespace desktop

// Engine events travel between threads inside Qt signals.
Q_DECLARE_METATYPE(desktop::EngineEvent)
