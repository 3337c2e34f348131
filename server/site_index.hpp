#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "server/vault_slot.hpp"

namespace server {

// Which vault entries belong to which site: entry positions grouped by the normalised
// registrable domain of their stored domain. Reducing every stored domain costs a suffix-list
// lookup per entry, far too much for each request from the extension, so the grouping is kept
// and rebuilt only when the document's revision moves; the reductions themselves are kept across
// rebuilds, so that a change costs a pass over the entries rather than a suffix-list lookup per
// site. Used under VAULT_LOCK.
class SiteIndex {
 public:
  // Positions in `entries`, in document order, of the entries whose domain reduces to `site`
  // (already normalised).
  const std::vector<std::size_t>& entries_of(const VaultSlot& vault, const std::string& site);

 private:
  void rebuild(const VaultSlot& vault);

  std::unordered_map<std::string, std::vector<std::size_t>> by_site_;
  // Stored domain text -> its normalised registrable domain.
  std::unordered_map<std::string, std::string> reduced_;
  std::uint64_t built_for_ = 0;
  bool built_ = false;
};

}  // namespace server
