#pragma once

#include <chrono>

#include "corvane/platform/credential_store.hpp"

namespace corvane {

// The freedesktop Secret Service, as the Linux form of the credential store. Items carry the
// attributes `service` and `account` and are stored in the default keyring.
class SecretServiceStore final : public CredentialStore {
 public:
  explicit SecretServiceStore(std::chrono::milliseconds timeout = std::chrono::seconds(5));

  CredentialRead read(const std::string& service, const std::string& account) override;
  void write(const std::string& service, const std::string& account,
             std::string_view secret) override;
  void remove(const std::string& service, const std::string& account) override;

 private:
  std::chrono::milliseconds timeout_;
};

}  // namespace corvane
