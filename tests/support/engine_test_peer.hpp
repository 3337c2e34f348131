#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "server/engine/engine.hpp"
#include "server/engine/engine_loop.hpp"

namespace server {

// What tests may do beyond the host's interface: raise an event or a breadcrumb as the engine
// itself would, read the document's revisions, and reach the engine's loop to schedule work on it.
class EngineTestPeer {
 public:
  static void notify(const Engine& engine, const std::string& evt,
                     const Json& payload = Json::object()) {
    engine._notify(evt, payload);
  }
  static void safe_log(const Engine& engine, std::string_view message) {
    engine._safe_log(message);
  }
  // The live document's revision and sites revision.
  static std::pair<std::uint64_t, std::uint64_t> vault_revisions(const Engine& engine) {
    const std::lock_guard lock(engine.VAULT_LOCK);
    return {engine.VAULT.revision(), engine.VAULT.sites_revision()};
  }
  // The current or last loop; null before the first start.
  static std::shared_ptr<EngineLoop> loop(const Engine& engine) { return engine.WS_LOOP.load(); }
  // As if that many connections had proved they hold the keys.
  static void set_ready_connections(Engine& engine, int count) {
    engine.ready_connections_ = count;
  }
};

}  // namespace server
