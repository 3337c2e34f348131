#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "server/vault/vault_slot.hpp"

namespace server {

// Which vault entries belong to which site: entry positions grouped by the normalised
// registrable domain of their stored domain. Reducing every stored domain costs a suffix-list
// lookup per entry, far too much for each request from the extension, so the grouping is kept
// and rebuilt only when the document's sites revision moves; the reductions themselves are kept
// across rebuilds, and so are the groups' buffers, so that a change costs a pass over the entries
// with one hash look-up each rather than a suffix-list lookup per site and an allocation per group.
// Used under VAULT_LOCK.
class SiteIndex {
 public:
  // Positions in `entries`, in document order, of the entries whose domain reduces to `site`
  // (already normalised).
  const std::vector<std::size_t>& entries_of(const VaultSlot& vault, const std::string& site);

 private:
  void rebuild(const VaultSlot& vault);
  std::vector<std::size_t>* group_of(std::string_view domain_text);

  struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const {
      return std::hash<std::string_view>{}(text);
    }
  };

  // Site -> positions; a site no entry reduces to any more keeps an empty group until the next
  // clean-up.
  std::unordered_map<std::string, std::vector<std::size_t>> by_site_;
  // Stored domain text -> the group of its normalised registrable domain; null when it has none.
  std::unordered_map<std::string, std::vector<std::size_t>*, TextHash, std::equal_to<>> reduced_;
  std::uint64_t built_for_ = 0;
  bool built_ = false;
};

}  // namespace server
