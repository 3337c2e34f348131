#pragma once

#include <memory>

namespace desktop {

class EngineHost;

// The desktop application from start to exit around the given engine; returns the process exit
// status.
int run_desktop(int argc, char** argv, std::unique_ptr<EngineHost> host);

}  // namespace desktop
