#pragma once

#include "corvane/clock.hpp"

namespace test_support {

// A clock that moves only when a test moves it.
class ManualClock final : public corvane::Clock {
 public:
  explicit ManualClock(double now = 1'700'000'000.0) : wall_(now) {}
  double time() const override { return wall_; }
  double monotonic() const override { return monotonic_; }
  void advance(double seconds) {
    wall_ += seconds;
    monotonic_ += seconds;
  }
  void set_wall(double now) { wall_ = now; }

 private:
  double wall_;
  double monotonic_ = 1000.0;
};

}  // namespace test_support
