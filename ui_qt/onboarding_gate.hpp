#pragma once

class QWidget;

namespace server {
class Engine;
}

namespace desktop {

// The first-run gate: true when the device is set up (the secrets record holds a vault key).
// Without a key it explains that set-up is not available in this build and answers false.
bool _run_onboarding_if_needed(server::Engine& engine, QWidget* parent);

}  // namespace desktop
