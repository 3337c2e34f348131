#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "corvane/crypto/secure_bytes.hpp"

namespace corvane {

// The operating system's credential store, reduced to what the device secrets need: one secret
// text per (service, account). A read must tell a missing item apart from a store that failed,
// because the first means a fresh install and the second must never be taken for one.
class CredentialStoreError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct CredentialRead {
  enum class Status { found, missing, failed };
  Status status = Status::missing;
  SecureString secret;  // only when found
};

class CredentialStore {
 public:
  virtual ~CredentialStore() = default;
  virtual CredentialRead read(const std::string& service, const std::string& account) = 0;
  // Creates or replaces the item; throws CredentialStoreError.
  virtual void write(const std::string& service, const std::string& account,
                     std::string_view secret) = 0;
  // Deletes the item; a missing item is not an error. Throws CredentialStoreError.
  virtual void remove(const std::string& service, const std::string& account) = 0;
};

// This system's store: the Secret Service on Linux, the login Keychain on macOS, the Credential
// Manager on Windows.
std::unique_ptr<CredentialStore> make_system_credential_store();

}  // namespace corvane
