#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "server/engine.hpp"
#include "server/engine_loop.hpp"

namespace server {

// What tests may do beyond the host's interface: raise an event or a breadcrumb as the engine
// itself would, and reach the engine's loop to schedule work on it.
class EngineTestPeer {
 public:
  static void notify(const Engine& engine, const std::string& evt,
                     const Json& payload = Json::object()) {
    engine._notify(evt, payload);
  }
  static void safe_log(const Engine& engine, std::string_view message) {
    engine._safe_log(message);
  }
  // The current or last loop; null before the first start.
  static std::shared_ptr<EngineLoop> loop(const Engine& engine) { return engine.WS_LOOP.load(); }
};

}  // namespace server
