#pragma once

namespace server {
class Engine;
}

namespace desktop {

// The vault's own "capture_confirm" setting (off without a vault), read under the engine's lock.
bool vault_capture_confirm(const server::Engine& engine);

}  // namespace desktop
