#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "server/engine/engine.hpp"
#include "server/engine/engine_core.hpp"
#include "server/engine/engine_loop.hpp"

namespace server {

// What tests may do beyond the host's interface: raise an event or a breadcrumb as the engine
// itself would, read the document's revisions, and reach the engine's loop to schedule work on it.
class EngineTestPeer {
 public:
  static void notify(const Engine& engine, EngineEventKind kind,
                     const Json& payload = Json::object()) {
    engine.core_->_notify(kind, payload);
  }
  static void safe_log(const Engine& engine, std::string_view message) {
    engine.core_->_safe_log(message);
  }
  // The live document's revision and sites revision.
  static std::pair<std::uint64_t, std::uint64_t> vault_revisions(const Engine& engine) {
    const EngineCore& core = *engine.core_;
    const std::lock_guard lock(core.VAULT_LOCK);
    return {core.VAULT.revision(), core.VAULT.sites_revision()};
  }
  // The current or last loop; null before the first start.
  static std::shared_ptr<EngineLoop> loop(const Engine& engine) {
    return engine.core_->WS_LOOP.load();
  }
  // As if that many connections had proved they hold the keys.
  static void set_ready_connections(Engine& engine, int count) {
    engine.core_->ready_connections_ = count;
  }
};

}  // namespace server
