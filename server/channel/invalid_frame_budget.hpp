#pragma once

namespace server {

inline constexpr int INVALID_LIMIT = 5;
inline constexpr double INVALID_WINDOW_SEC = 10.0;

// Invalid frames of one connection (unparsable or failing verification) in a fixed window: it
// starts at admission and again at the first invalid frame that arrives more than
// INVALID_WINDOW_SEC after the current window began. Valid messages leave it alone.
struct InvalidWindow {
  double start = 0.0;
  int count = 0;

  // Counts one invalid frame arriving at `now`; true when it goes over the limit.
  bool count_one(double now) {
    if (now - start > INVALID_WINDOW_SEC) {
      start = now;
      count = 0;
    }
    ++count;
    return count > INVALID_LIMIT;
  }
};

}  // namespace server
