#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "corvane/text/json_text.hpp"

namespace corvane {

// The empty vault document: `entries`, `collections`, `created`, `updated`, both times `now`.
Json new_empty_document(std::int64_t now);

// Load-time normaliser. A payload that decoded to null, false, zero, "" or [] becomes an empty
// object; any other non-object is refused with VaultPayloadError, like a damaged file. Adds the
// missing top-level members and gives every entry a `collections` array where it had none.
class VaultPayloadError : public std::runtime_error {
 public:
  VaultPayloadError() : std::runtime_error("Vault payload is not a JSON object") {}
};
Json _ensure_shape(Json document, std::int64_t now);

// Adds or updates one vault entry, keyed by `record_id` when given, otherwise by domain and exact
// username. Repairs arguments shifted by one place (username = domain, password = the real
// username, display name = the real password). Returns the document.
Json& upsert_entry(Json& vault, const std::string& domain, const std::string& username,
                   const std::string& password, const std::string& display_name = {},
                   const std::string& record_id = {});

// The entry that upsert_entry appends for a new account (`record_id`, else a fresh id, the domain
// trimmed and lower-cased, the user name trimmed, the display name or else the domain, no
// collections, values shifted by one place repaired), for a caller that already knows the account
// is new.
Json new_entry(const std::string& domain, const std::string& username, const std::string& password,
               const std::string& display_name = {}, const std::string& record_id = {});
// `count` fresh entry ids drawn from the secure source in one call, for a caller that adds many
// entries at once: each call to the source costs a system call, which thousands of entries add up.
std::vector<std::string> new_entry_ids(std::size_t count);

// The first entry whose stored domain, lower-cased, equals `domain` trimmed and lower-cased; no
// reduction to the registrable domain. Points into the document; nullptr when there is none.
Json* find_entry(Json& vault, const std::string& domain);
const Json* find_entry(const Json& vault, const std::string& domain);

// One account of a site: the first entry whose stored domain matches as find_entry's does and
// whose user name, trimmed, equals `username` trimmed. nullptr when there is none.
Json* find_account(Json& vault, const std::string& domain, const std::string& username);
const Json* find_account(const Json& vault, const std::string& domain, const std::string& username);

// The entry that a login for (domain, username) updates rather than adding another account: the
// same account, else, for a non-empty user name, the site's first entry that has no user name
// yet. nullptr when the login is a new account.
Json* find_entry_to_update(Json& vault, const std::string& domain, const std::string& username);
const Json* find_entry_to_update(const Json& vault, const std::string& domain,
                                 const std::string& username);

// Repairs entries stored with shifted fields; true when at least one entry changed.
bool migrate_swapped_fields(Json& vault);

bool _looks_like_username(const std::string& text);
bool _looks_like_passwordish(const std::string& text);

}  // namespace corvane
