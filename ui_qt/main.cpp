// Entry point of the desktop application. The window arrives with the desktop frame; until then
// the program says so and exits.
#include <cstdio>

#include "corvane/process_guard.hpp"

int main() {
  corvane::protect_process_memory();
  std::puts("Talvane: the desktop window is not available in this build yet.");
  return 0;
}
