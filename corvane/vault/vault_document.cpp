/*
 * Builds, normalises, searches and edits the decrypted vault document, a JSON object whose
 * `entries` array holds the accounts. Both ways of making an entry settle their values first, and
 * the same shift test serves new values and the repair of stored ones. Lookups lower-case and trim
 * what they are asked for, then scan the array from the front, so the first match wins. The
 * pointers they return lead into the document and last only until its entries are moved or
 * removed.
 */
#include "corvane/vault/vault_document.hpp"

#include <algorithm>
#include <utility>

#include "corvane/crypto/crypto.hpp"
#include "corvane/text/unicode_text.hpp"

namespace corvane {
namespace {

constexpr std::size_t ENTRY_ID_BYTES = 6;  // 12 hexadecimal digits

// The whole text matches ^[^@\s]+@[^@\s]+\.[^@\s]+$
bool looks_like_email(const std::string& text) {
  if (any_code_point(text, is_unicode_space)) return false;
  const std::size_t at = text.find('@');
  if (at == 0 || at == std::string::npos || text.find('@', at + 1) != std::string::npos) {
    return false;
  }
  const std::string_view host = std::string_view(text).substr(at + 1);
  // A dot with at least one character on each side.
  const std::size_t dot = host.find('.', 1);
  return dot != std::string_view::npos && dot + 1 < host.size();
}

bool contains_ascii_space(const std::string& text) {
  return text.find(' ') != std::string::npos;
}

// Whether the entry's stored domain, lower-cased, equals `lowered`. Stored domains are almost
// always ASCII; those are compared in place, since lower-casing a copy of every domain made the
// lookups of a large vault allocate ten thousand strings.
bool domain_is(const Json& entry, const std::string& lowered) {
  const auto it = entry.find("domain");
  if (it != entry.end() && it->is_string()) {
    const std::string& stored = it->get_ref<const std::string&>();
    const bool ascii = std::all_of(stored.begin(), stored.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (ascii) {
      // With both ends given, std::equal also compares the lengths, so a stored domain that is
      // only a prefix of `lowered` does not match. Only the stored side is folded here; the caller
      // must pass `lowered` in lower case.
      return std::equal(stored.begin(), stored.end(), lowered.begin(), lowered.end(),
                        [](char s, char l) {
                          return (s >= 'A' && s <= 'Z' ? static_cast<char>(s - 'A' + 'a') : s) == l;
                        });
    }
  }
  return to_lower(member_text(entry, "domain")) == lowered;
}

// True when the values (username, password, display name) of an entry of domain D look shifted.
bool looks_shifted(const std::string& domain, const std::string& username,
                   const std::string& password, const std::string& display_name) {
  return to_lower(username) == domain && !password.empty() && !display_name.empty() &&
         to_lower(display_name) != domain && _looks_like_username(password) &&
         _looks_like_passwordish(display_name);
}

// Null counts as missing; a value of another type is left as found.
void ensure_collections_array(Json& entry) {
  const auto it = entry.find("collections");
  if (it == entry.end()) {
    add_member_if_missing(entry, "collections", Json::array());
  } else if (it->is_null()) {
    *it = Json::array();
  }
}

// An entry's values as upsert_entry settles them: the domain trimmed and lower-cased, the user
// name trimmed, and values shifted by one place put back.
struct EntryValues {
  std::string domain;
  std::string username;
  std::string password;
  std::string display_name;
};
EntryValues settled_values(const std::string& domain, const std::string& username,
                           const std::string& password, const std::string& display_name) {
  EntryValues values{to_lower(trim(domain)), trim(username), password, display_name};
  // The trimmed copies serve the test and are stored only for a shifted entry. Otherwise password
  // and display name stay exactly as given, so spaces at the edges of a password survive.
  if (const std::string p = trim(password), n = trim(display_name);
      looks_shifted(values.domain, values.username, p, n)) {
    values.username = p;
    values.password = n;
    values.display_name = values.domain;
  }
  return values;
}

Json entry_of(const EntryValues& values, const std::string& record_id) {
  // Members placed one by one: a braced object literal copies every value through an
  // initializer list, which an import of thousands of entries pays for each of them.
  Json entry(Json::value_t::object);
  auto& members = entry.get_ref<Json::object_t&>();
  // emplace_back appends without looking for an equal key, so each name may appear only once
  // below.
  members.reserve(6);
  members.emplace_back("id", record_id.empty() ? to_hex(random_bytes(ENTRY_ID_BYTES)) : record_id);
  members.emplace_back("domain", values.domain);
  members.emplace_back("username", values.username);
  members.emplace_back("password", values.password);
  members.emplace_back("display_name",
                       values.display_name.empty() ? values.domain : values.display_name);
  members.emplace_back("collections", Json::array());
  return entry;
}

// Skips array elements that are not objects, so `matches` may rely on getting one. The pointer
// leads into `entries` and must not be used after the array grows.
Json* first_entry_where(Json& entries, auto&& matches) {
  for (Json& entry : entries) {
    if (entry.is_object() && matches(entry)) return &entry;
  }
  return nullptr;
}

}  // namespace

Json new_empty_document(std::int64_t now) {
  return Json{{"entries", Json::array()},
              {"collections", Json::array()},
              {"created", now},
              {"updated", now}};
}

Json _ensure_shape(Json document, std::int64_t now) {
  if (!document.is_object()) {
    if (truthy(document)) throw VaultPayloadError();
    document = Json::object();
  }
  for (const char* name : {"entries", "collections"}) {
    add_member_if_missing(document, name, Json::array());
  }
  for (const char* name : {"created", "updated"}) add_member_if_missing(document, name, now);
  // Taken only once the top-level members are in place: adding a member can move the others and
  // would leave this reference dangling.
  Json& entries = document["entries"];
  // An `entries` of another type passes through unchanged; the lookups then find nothing, and
  // upsert_entry starts a new array.
  if (entries.is_array()) {
    for (Json& entry : entries) {
      if (entry.is_object()) ensure_collections_array(entry);
    }
  }
  return document;
}

Json& upsert_entry(Json& vault, const std::string& domain, const std::string& username,
                   const std::string& password, const std::string& display_name,
                   const std::string& record_id) {
  // The array is moved out, edited and moved back, which spares a copy of every entry. `existing`
  // points into this local array.
  Json entries = Json::array();
  if (const auto it = vault.find("entries"); it != vault.end() && it->is_array()) {
    entries = std::move(*it);
  }

  const EntryValues values = settled_values(domain, username, password, display_name);
  const std::string& d = values.domain;
  const std::string& u = values.username;

  Json* existing = nullptr;
  if (!record_id.empty()) {
    existing = first_entry_where(entries,
                                 [&](const Json& e) { return member_text(e, "id") == record_id; });
    // A match by id may change the account's domain and user name; this is the only path that
    // renames an entry.
    if (existing != nullptr) {
      (*existing)["domain"] = d;
      (*existing)["username"] = u;
    }
  }
  // Also reached when an id was given but no entry has it. An entry found here keeps its own id;
  // if none is found, the new entry takes `record_id`.
  if (existing == nullptr) {
    existing = first_entry_where(
        entries, [&](const Json& e) { return domain_is(e, d) && member_text(e, "username") == u; });
  }

  if (existing != nullptr) {
    (*existing)["password"] = values.password;
    // An empty display name means "not given" and keeps the stored one, whereas the password is
    // replaced even by an empty one.
    if (!values.display_name.empty()) (*existing)["display_name"] = values.display_name;
    ensure_collections_array(*existing);
  } else {
    entries.push_back(entry_of(values, record_id));
  }
  vault["entries"] = std::move(entries);
  return vault;
}

Json new_entry(const std::string& domain, const std::string& username, const std::string& password,
               const std::string& display_name, const std::string& record_id) {
  return entry_of(settled_values(domain, username, password, display_name), record_id);
}

std::vector<std::string> new_entry_ids(std::size_t count) {
  const Bytes drawn = random_bytes(count * ENTRY_ID_BYTES);
  std::vector<std::string> ids;
  ids.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    // Each id takes its own slice of the draw: for a count of 3, 18 bytes are drawn and the id at
    // index 2 uses bytes 12 to 17.
    ids.push_back(to_hex(ByteView(drawn.data() + i * ENTRY_ID_BYTES, ENTRY_ID_BYTES)));
  }
  return ids;
}

Json* find_entry(Json& vault, const std::string& domain) {
  // as_const selects the const overload; without it this function would call itself forever. The
  // cast only takes off the const added here, as `vault` came in mutable.
  return const_cast<Json*>(find_entry(std::as_const(vault), domain));
}

const Json* find_entry(const Json& vault, const std::string& domain) {
  const auto it = vault.find("entries");
  if (it == vault.end() || !it->is_array()) return nullptr;
  const std::string d = to_lower(trim(domain));
  for (const Json& entry : *it) {
    if (domain_is(entry, d)) return &entry;
  }
  return nullptr;
}

const Json* find_account(const Json& vault, const std::string& domain,
                         const std::string& username) {
  const auto it = vault.find("entries");
  if (it == vault.end() || !it->is_array()) return nullptr;
  const std::string d = to_lower(trim(domain));
  const std::string u = trim(username);
  for (const Json& entry : *it) {
    // User names are trimmed on both sides but compared with their case, so "Anna" and "anna" are
    // two accounts.
    if (entry.is_object() && domain_is(entry, d) && trim(member_text(entry, "username")) == u) {
      return &entry;
    }
  }
  return nullptr;
}

Json* find_account(Json& vault, const std::string& domain, const std::string& username) {
  return const_cast<Json*>(find_account(std::as_const(vault), domain, username));
}

const Json* find_entry_to_update(const Json& vault, const std::string& domain,
                                 const std::string& username) {
  if (const Json* same = find_account(vault, domain, username)) return same;
  // For an empty user name the search below would only repeat the one that just failed.
  if (trim(username).empty()) return nullptr;
  return find_account(vault, domain, "");
}

Json* find_entry_to_update(Json& vault, const std::string& domain, const std::string& username) {
  return const_cast<Json*>(find_entry_to_update(std::as_const(vault), domain, username));
}

// A repaired entry has its domain as display name, which looks_shifted refuses, so a second run
// leaves it alone. Entries without a domain are skipped, because an empty user name would
// otherwise equal it.
bool migrate_swapped_fields(Json& vault) {
  if (!vault.is_object()) return false;
  const auto it = vault.find("entries");
  if (it == vault.end() || !it->is_array()) return false;
  bool changed = false;
  for (Json& entry : *it) {
    if (!entry.is_object()) continue;
    const std::string d = to_lower(trim(member_text(entry, "domain")));
    if (d.empty()) continue;
    const std::string u = trim(member_text(entry, "username"));
    if (to_lower(u) != d) continue;  // the common case, settled before the costlier tests
    const std::string p = trim(member_text(entry, "password"));
    const std::string n = trim(member_text(entry, "display_name"));
    if (!looks_shifted(d, u, p, n)) continue;
    entry["username"] = p;
    entry["password"] = n;
    entry["display_name"] = d;
    changed = true;
  }
  return changed;
}

bool _looks_like_username(const std::string& text) {
  const std::string s = trim(text);
  if (s.empty()) return false;
  // An email address passes at any length; other text needs at most 80 code points and no ASCII
  // space.
  return looks_like_email(s) || (!contains_ascii_space(s) && code_point_count(s) <= 80);
}

bool _looks_like_passwordish(const std::string& text) {
  const std::string s = trim(text);
  const std::size_t length = code_point_count(s);
  if (length < 6 || length > 256 || contains_ascii_space(s) || looks_like_email(s)) return false;
  // From 6 to 11 code points, a digit or a symbol is required: "sunshine" fails and "sunshine1"
  // passes. From 12 on, letters alone are enough.
  return any_code_point(s, is_unicode_decimal_digit) ||
         any_code_point(s, [](char32_t cp) { return !is_unicode_alphanumeric(cp); }) ||
         length >= 12;
}

}  // namespace corvane
