/*
 * Searches and edits the collection data of a vault document in memory, without locking or saving
 * anything itself. The bool result of a change decides, in mutate_vault, whether the document is
 * sealed and written. Deleting a collection touches its record, the memberships and the last-used
 * id, so that none of them keeps a dead reference. Lookups return pointers into the document,
 * which hold only until the array they point into changes.
 */
#include "server/vault/collections.hpp"

#include <algorithm>

#include "corvane/crypto/crypto.hpp"
#include "corvane/sites/domain.hpp"
#include "corvane/text/unicode_text.hpp"
#include "corvane/vault/vault_document.hpp"
#include "server/login/site_identity.hpp"
#include "server/vault/vault_settings.hpp"

namespace server {

using corvane::member;

namespace {

constexpr std::size_t ID_BYTES = 6;

// Static, because _get_collections returns a reference that must outlive the call.
const Json& empty_array() {
  static const Json empty = Json::array();
  return empty;
}

Json* entries_of(Json& vault) {
  if (!vault.is_object()) return nullptr;
  const auto it = vault.find("entries");
  return it != vault.end() && it->is_array() ? &*it : nullptr;
}

bool holds_id(const Json& entry, const std::string& collection_id) {
  const Json* ids = member(entry, "collections");
  return ids != nullptr && ids->is_array() &&
         std::find(ids->begin(), ids->end(), Json(collection_id)) != ids->end();
}

// Removes every occurrence of the id from the entry's array; true when there was one.
bool drop_id(Json& entry, const std::string& collection_id) {
  // Leaving here when the id is absent also keeps the [] access below from adding a key to the
  // entry.
  if (!holds_id(entry, collection_id)) return false;
  Json kept = Json::array();
  for (Json& id : entry["collections"]) {
    if (id != collection_id) kept.push_back(std::move(id));
  }
  entry["collections"] = std::move(kept);
  return true;
}

std::string reduced_domain(const Json& entry) {
  return corvane::etld1(corvane::as_text(member(entry, "domain")));
}

}  // namespace

std::string _rand_id(const std::string& prefix) {
  return prefix + corvane::to_hex(corvane::random_bytes(ID_BYTES));
}

const Json& _get_collections(const Json& vault) {
  const Json* collections = member(vault, "collections");
  return collections != nullptr && collections->is_array() ? *collections : empty_array();
}

const Json* _find_collection(const Json& vault, const std::string& collection_id) {
  for (const Json& record : _get_collections(vault)) {
    const Json* id = member(record, "id");
    if (id != nullptr && *id == collection_id) return &record;
  }
  return nullptr;
}

const Json* _find_collection_by_name(const Json& vault, const std::string& name) {
  const std::string wanted = corvane::trim(name);
  for (const Json& record : _get_collections(vault)) {
    const Json* stored = member(record, "name");
    if (stored != nullptr && *stored == wanted) return &record;
  }
  return nullptr;
}

std::vector<Json*> _entries_for_domain(Json& vault, const std::string& site) {
  std::vector<Json*> found;
  Json* entries = entries_of(vault);
  if (entries == nullptr) return found;
  // The site is only normalised, while entry domains are also reduced, so it must already be a
  // registrable domain: example.com finds an entry stored as login.example.com, but
  // login.example.com does not.
  const std::string wanted = _norm(site);
  for (Json& entry : *entries) {
    if (entry.is_object() && _norm(reduced_domain(entry)) == wanted) found.push_back(&entry);
  }
  return found;
}

// Counts entries, not sites: three accounts of one site count as three, and an entry listing the
// id twice counts once.
std::size_t _count_members(const Json& vault, const std::string& collection_id) {
  const Json* entries = member(vault, "entries");
  if (entries == nullptr || !entries->is_array()) return 0;
  return static_cast<std::size_t>(std::count_if(
      entries->begin(), entries->end(), [&](const Json& e) { return holds_id(e, collection_id); }));
}

std::string _get_last_cid(const Json& vault) {
  return corvane::as_text(member(vault, "last_collection_id"));
}

bool _set_last_cid(Json& vault, const std::string& collection_id) {
  if (_get_last_cid(vault) == collection_id) return false;
  vault["last_collection_id"] = collection_id;
  return true;
}

bool _mut_create_collection(Json& vault, const std::string& name, std::int64_t now) {
  _ensure_vault_shape(vault);
  const std::string trimmed = corvane::trim(name);
  if (trimmed.empty()) return false;
  // Stored names are compared with the trimmed one, so " Work " is refused while "Work" exists.
  for (const Json& record : _get_collections(vault)) {
    const Json* stored = member(record, "name");
    if (stored != nullptr && *stored == trimmed) return false;
  }
  Json& collections = vault["collections"];
  if (!collections.is_array()) collections = Json::array();
  collections.push_back(Json{{"id", _rand_id()}, {"name", trimmed}, {"created", now}});
  return true;
}

bool _mut_rename_collection(Json& vault, const std::string& collection_id,
                            const std::string& new_name) {
  _ensure_vault_shape(vault);
  // The finder takes a const vault, but the record lies inside the caller's non-const one, so
  // writing through the cast pointer is allowed.
  Json* record = const_cast<Json*>(_find_collection(vault, collection_id));
  if (record == nullptr) return false;
  (*record)["name"] = corvane::trim(new_name);
  return true;
}

bool _mut_delete_collection(Json& vault, const std::string& collection_id) {
  _ensure_vault_shape(vault);
  bool changed = false;
  if (Json& collections = vault["collections"]; collections.is_array()) {
    Json kept = Json::array();
    for (Json& record : collections) {
      const Json* id = member(record, "id");
      if (id != nullptr && *id == collection_id) {
        changed = true;
      } else {
        kept.push_back(std::move(record));
      }
    }
    // The loop has moved the kept records out and left hollow ones behind, so the array must be
    // replaced even when nothing matched.
    collections = std::move(kept);
  }
  if (Json* entries = entries_of(vault)) {
    // drop_id stands first so that it runs on every entry; after the || it would be skipped once
    // changed is true.
    for (Json& entry : *entries) changed = drop_id(entry, collection_id) || changed;
  }
  // Without the emptiness test, an empty id would report a change whenever the stored last id is
  // empty too.
  if (_get_last_cid(vault) == collection_id && !collection_id.empty()) {
    vault["last_collection_id"] = "";
    changed = true;
  }
  return changed;
}

bool _mut_assign_domain_to_collection(Json& vault, const std::string& site,
                                      const std::string& collection_id) {
  _ensure_vault_shape(vault);
  bool changed = false;
  std::vector<Json*> entries = _entries_for_domain(vault, site);
  if (entries.empty()) {
    corvane::upsert_entry(vault, site, "", "", site);
    // Searched again, because the first list was taken before the new entry existed.
    entries = _entries_for_domain(vault, site);
    changed = true;
  }
  for (Json* entry : entries) {
    Json& ids = (*entry)["collections"];
    if (!ids.is_array()) ids = Json::array();
    // An id already present is not added twice, so repeating an assignment leaves the entry as it
    // is.
    if (std::find(ids.begin(), ids.end(), Json(collection_id)) == ids.end()) {
      ids.push_back(collection_id);
      changed = true;
    }
  }
  return changed;
}

bool _mut_remove_domain_from_collection(Json& vault, const std::string& collection_id,
                                        const std::string& site) {
  std::string domain;
  try {
    domain = corvane::etld1(site);
  } catch (const std::exception&) {
    // A site that cannot be reduced is compared by its normalised text instead of failing the
    // change.
    domain = _norm(site);
  }
  // An empty domain would otherwise match every entry whose own domain reduces to empty text.
  if (domain.empty() || collection_id.empty()) return false;
  bool changed = false;
  if (Json* entries = entries_of(vault)) {
    for (Json& entry : *entries) {
      if (entry.is_object() && reduced_domain(entry) == domain) {
        changed = drop_id(entry, collection_id) || changed;
      }
    }
  }
  return changed;
}

}  // namespace server
