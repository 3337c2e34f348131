#pragma once

namespace desktop {

// The desktop application from start to exit; returns the process exit status.
int run_desktop(int argc, char** argv);

}  // namespace desktop
