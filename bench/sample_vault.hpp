/*
 * Builds sample vaults in memory for the benchmarks, with ids and passwords drawn afresh on each
 * call, so two vaults of the same size hold different secrets.
 */
#pragma once

#include <cstdint>
#include <string>

#include "corvane/crypto/crypto.hpp"
#include "corvane/vault/vault_document.hpp"

namespace bench {

// A vault of `entries` logins in the shape the program saves them, each with its own site
// ("site<i>.com").
inline corvane::Json vault_of(std::int64_t entries) {
  corvane::Json document = corvane::new_empty_document(1'700'000'000);
  corvane::Json& list = document["entries"];
  for (std::int64_t i = 0; i < entries; ++i) {
    // Six random bytes give a 12-digit hex id and eight give 16 digits after "pw-", so an entry's
    // length depends only on the digits of its index.
    list.push_back(corvane::Json{{"id", corvane::to_hex(corvane::random_bytes(6))},
                                 {"domain", "site" + std::to_string(i) + ".com"},
                                 {"username", "user" + std::to_string(i) + "@mail.example"},
                                 {"password", "pw-" + corvane::to_hex(corvane::random_bytes(8))},
                                 {"display_name", "Site " + std::to_string(i)},
                                 {"collections", corvane::Json::array()},
                                 {"login_url", "https://site" + std::to_string(i) + ".com/login"}});
  }
  return document;
}

}  // namespace bench
