#include "ui_qt/core/hosting/engine_event.hpp"

#include "corvane/text/unicode_text.hpp"

namespace desktop {

EngineEvent::Held::Held(corvane::Json evt)
    : json(std::move(evt)),
      // The engine writes the name exactly; blanks and capitals are forgiven all the same.
      kind(server::engine_event_kind(
          corvane::to_lower(corvane::trim(corvane::member_text(json, "evt"))))) {}

}  // namespace desktop
