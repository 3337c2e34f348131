#pragma once

#include <atomic>

#include "corvane/platform/clock.hpp"

namespace test_support {

// A clock that moves only when a test moves it; safe to move from one thread while the engine
// reads it on another.
class ManualClock final : public corvane::Clock {
 public:
  explicit ManualClock(double now = 1'700'000'000.0) : wall_(now) {}
  double time() const override { return wall_.load(); }
  double monotonic() const override { return monotonic_.load(); }
  void advance(double seconds) {
    wall_ = wall_.load() + seconds;
    monotonic_ = monotonic_.load() + seconds;
  }
  void set_wall(double now) { wall_ = now; }

 private:
  std::atomic<double> wall_;
  std::atomic<double> monotonic_{1000.0};
};

}  // namespace test_support
