/*
 * Converts chrono clock readings to fractional seconds; unix_seconds works through the Clock
 * interface and cuts toward zero, so 12.9 becomes 12.
 */
#include "corvane/platform/clock.hpp"

#include <chrono>
#include <cmath>

namespace corvane {

double SystemClock::time() const {
  using namespace std::chrono;
  return duration<double>(system_clock::now().time_since_epoch()).count();
}

double SystemClock::monotonic() const {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

std::int64_t unix_seconds(const Clock& clock) {
  return static_cast<std::int64_t>(std::trunc(clock.time()));
}

}  // namespace corvane
