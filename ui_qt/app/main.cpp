// Entry point of the desktop application.
#include "corvane/platform/process_guard.hpp"
#include "ui_qt/app/desktop_main.hpp"
#include "ui_qt/core/hosting/engine_host.hpp"

int main(int argc, char** argv) {
  corvane::protect_process_memory();
  return desktop::run_desktop(argc, argv, desktop::EngineHost::for_this_system(argv[0]));
}
