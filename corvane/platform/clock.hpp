#pragma once

#include <cstdint>

namespace corvane {

// Source of time for everything that stamps or measures: wall time for stored timestamps and
// protocol windows, monotonic time for intervals that must not jump with the system clock.
class Clock {
 public:
  virtual ~Clock() = default;
  // Unix time in seconds, with fraction.
  virtual double time() const = 0;
  // Seconds since an arbitrary fixed point; never goes backwards.
  virtual double monotonic() const = 0;
};

class SystemClock final : public Clock {
 public:
  double time() const override;
  double monotonic() const override;
};

// Whole Unix seconds, truncated, as the vault document stores them.
std::int64_t unix_seconds(const Clock& clock);

}  // namespace corvane
