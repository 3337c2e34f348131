// Entry point of the desktop application. The window arrives with the desktop frame; until then
// the program says so and exits.
#include <cstdio>

int main() {
  std::puts("Talvane: the desktop window is not available in this build yet.");
  return 0;
}
