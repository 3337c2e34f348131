#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "corvane/text/json_text.hpp"

namespace server {

using corvane::Json;

// Collections live in the vault document: the records in `collections`, the membership in each
// entry's own `collections` array, the one last used from the extension in `last_collection_id`.
// Every operation acts on all entries of a site (a registrable domain) at once. The `_mut_`
// functions are mutators: they return true exactly when they changed the document.

// `prefix` followed by 12 lower-case hexadecimal digits of fresh random bytes.
std::string _rand_id(const std::string& prefix = "c_");

// The `collections` array; an empty one when it is missing, null or not an array.
const Json& _get_collections(const Json& vault);
const Json* _find_collection(const Json& vault, const std::string& collection_id);
const Json* _find_collection_by_name(const Json& vault, const std::string& name);
// Entries whose domain reduces to `site`, in document order.
std::vector<Json*> _entries_for_domain(Json& vault, const std::string& site);
std::size_t _count_members(const Json& vault, const std::string& collection_id);
std::string _get_last_cid(const Json& vault);

bool _set_last_cid(Json& vault, const std::string& collection_id);
// Adds a record created at `now` (Unix seconds) unless the trimmed name is empty or taken.
bool _mut_create_collection(Json& vault, const std::string& name, std::int64_t now);
bool _mut_rename_collection(Json& vault, const std::string& collection_id,
                            const std::string& new_name);
bool _mut_delete_collection(Json& vault, const std::string& collection_id);
// Site first: adds a URL-only entry when the site has none.
bool _mut_assign_domain_to_collection(Json& vault, const std::string& site,
                                      const std::string& collection_id);
// Collection first: the entries stay, only their membership ends.
bool _mut_remove_domain_from_collection(Json& vault, const std::string& collection_id,
                                        const std::string& site);

}  // namespace server
