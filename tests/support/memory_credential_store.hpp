#pragma once

#include <map>
#include <mutex>
#include <utility>

#include "corvane/credential_store.hpp"

namespace test_support {

// A credential store in memory, with switches that make it fail like an unreachable store.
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
    const std::lock_guard lock(mutex_);
    if (fail_writes) throw corvane::CredentialStoreError("store unreachable");
    items[{service, account}] = std::string(secret);
  }
  void remove(const std::string& service, const std::string& account) override {
    const std::lock_guard lock(mutex_);
    if (fail_writes) throw corvane::CredentialStoreError("store unreachable");
    items.erase({service, account});
  }

  std::map<std::pair<std::string, std::string>, std::string> items;
  bool fail_reads = false;
  bool fail_writes = false;

 private:
  // The engine thread writes (a pair claim) while a test host reads.
  mutable std::mutex mutex_;
};

}  // namespace test_support
