// Entry point of the desktop application.
#include "corvane/process_guard.hpp"
#include "ui_qt/desktop_main.hpp"

int main(int argc, char** argv) {
  corvane::protect_process_memory();
  return desktop::run_desktop(argc, argv);
}
