// The device secrets record as the credential store hands it back: any text must give a usable
// record (the defaults when it cannot be read), never a failure.
#include <cstddef>
#include <cstdint>
#include <string>

#include "corvane/crypto/secrets_record.hpp"
#include "support/memory_credential_store.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  test_support::MemoryCredentialStore store;
  store.items[{corvane::SERVICE, corvane::ACCOUNT}] =
      std::string(reinterpret_cast<const char*>(data), size);
  const corvane::Secrets secrets = corvane::load_or_init_secrets(store);
  if (secrets.keychain_error) __builtin_trap();  // a readable store is never a store failure
  return 0;
}
