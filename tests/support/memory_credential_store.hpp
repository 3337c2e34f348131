#pragma once

#include <condition_variable>
#include <map>
#include <mutex>
#include <utility>

#include "corvane/platform/credential_store.hpp"

namespace test_support {

// A credential store in memory, with switches that make it fail like an unreachable store or
// hold writes like a store that is slow to answer.
class MemoryCredentialStore final : public corvane::CredentialStore {
 public:
  corvane::CredentialRead read(const std::string& service, const std::string& account) override {
    const std::lock_guard lock(mutex_);
    if (fail_reads) return {corvane::CredentialRead::Status::failed, {}};
    const auto it = items.find({service, account});
    if (it == items.end()) return {corvane::CredentialRead::Status::missing, {}};
    return {corvane::CredentialRead::Status::found,
            corvane::SecureString(it->second.begin(), it->second.end())};
  }
  void write(const std::string& service, const std::string& account,
             std::string_view secret) override {
    std::unique_lock lock(mutex_);
    released_.wait(lock, [this] { return !writes_held_; });
    if (fail_writes) throw corvane::CredentialStoreError("store unreachable");
    items[{service, account}] = std::string(secret);
  }
  void remove(const std::string& service, const std::string& account) override {
    const std::lock_guard lock(mutex_);
    if (fail_writes) throw corvane::CredentialStoreError("store unreachable");
    items.erase({service, account});
  }

  // Writes wait from hold_writes until release_writes; reads go on meanwhile.
  void hold_writes() {
    const std::lock_guard lock(mutex_);
    writes_held_ = true;
  }
  void release_writes() {
    {
      const std::lock_guard lock(mutex_);
      writes_held_ = false;
    }
    released_.notify_all();
  }

  std::map<std::pair<std::string, std::string>, std::string> items;
  bool fail_reads = false;
  bool fail_writes = false;

 private:
  // The engine's threads write (a pair claim) while a test host reads.
  mutable std::mutex mutex_;
  std::condition_variable released_;
  bool writes_held_ = false;
};

}  // namespace test_support
