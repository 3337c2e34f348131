#pragma once

#include <memory>
#include <mutex>
#include <utility>

namespace server {

// A shared pointer that one thread replaces as a whole while others read it: each access holds
// one short mutex, so a reader always gets either the old or the new value, never a torn one.
template <class T>
class SharedSlot {
 public:
  std::shared_ptr<T> load() const {
    const std::lock_guard lock(mutex_);
    return value_;
  }
  void store(std::shared_ptr<T> value) {
    {
      const std::lock_guard lock(mutex_);
      std::swap(value_, value);
    }
    // The old value is released here, outside the lock.
  }

 private:
  mutable std::mutex mutex_;
  std::shared_ptr<T> value_;
};

}  // namespace server
