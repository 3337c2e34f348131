#pragma once

namespace desktop {

class EngineHost;
class MainWindow;

// The first-run gate, before the engine thread starts: true when start-up may go on (the device
// had a vault key, or one was created or imported), false when the program is to quit.
bool _run_onboarding_if_needed(EngineHost& host, MainWindow& window);

}  // namespace desktop
