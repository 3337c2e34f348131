/*
 * Answers which entry positions belong to a site from a cached grouping. A look-up drives
 * everything: it rebuilds the grouping when the vault's sites revision has moved, and the rebuild
 * walks the entries and asks for the group of each stored domain. The two maps are tied together,
 * as one holds pointers to the groups inside the other.
 */
#include "server/vault/site_index.hpp"

#include "corvane/sites/domain.hpp"
#include "server/login/site_identity.hpp"

namespace server {

// The returned reference is to a cached group or to a shared empty list; a later rebuild changes
// the group's contents in place.
const std::vector<std::size_t>& SiteIndex::entries_of(const VaultSlot& vault,
                                                      const std::string& site) {
  if (!built_ || built_for_ != vault.sites_revision()) rebuild(vault);
  static const std::vector<std::size_t> none;
  const auto found = by_site_.find(site);
  return found == by_site_.end() ? none : found->second;
}

void SiteIndex::rebuild(const VaultSlot& vault) {
  // Empties the groups but keeps them in the map, because reduced_ points at them.
  for (auto& [site, positions] : by_site_) positions.clear();
  // Set ahead of the early returns, so a missing or misshapen document counts as built and is not
  // examined again until the revision moves.
  built_ = true;
  built_for_ = vault.sites_revision();
  if (!vault || !vault->is_object()) return;
  const auto entries = vault->find("entries");
  if (entries == vault->end() || !entries->is_array()) return;
  // Texts and sites of entries long gone are dropped now and then, so that the caches stay near
  // the vault's own size.
  if (reduced_.size() > 2 * entries->size() + 1024) {
    // With 100 entries this happens once more than 1224 texts are cached. Clearing by_site_ alone
    // would leave dangling pointers in reduced_.
    reduced_.clear();
    by_site_.clear();
  }
  for (std::size_t position = 0; position < entries->size(); ++position) {
    const corvane::Json& entry = (*entries)[position];
    if (!entry.is_object()) continue;
    const auto domain = entry.find("domain");
    if (domain == entry.end()) continue;
    std::vector<std::size_t>* group = domain->is_string()
                                          ? group_of(domain->get_ref<const std::string&>())
                                          : group_of(corvane::as_text(*domain));
    if (group != nullptr) group->push_back(position);
  }
}

std::vector<std::size_t>* SiteIndex::group_of(std::string_view domain_text) {
  // Many entries share a domain text; each distinct text is reduced once.
  const auto known = reduced_.find(domain_text);
  if (known != reduced_.end()) return known->second;
  const std::string site = _norm(corvane::etld1(domain_text));
  // The pointer survives later insertions, since an unordered_map does not move its elements when
  // it rehashes. A null is cached too.
  std::vector<std::size_t>* group = site.empty() ? nullptr : &by_site_[site];
  reduced_.emplace(domain_text, group);
  return group;
}

}  // namespace server
