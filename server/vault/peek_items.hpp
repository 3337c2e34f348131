#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>

namespace server {

// The "items" of a peek answer, written as message text: the accounts of a site with their
// record ids.
struct PeekItems {
  std::string text = "[]";
  std::size_t count = 0;
};

// Peek answers of each site, kept for as long as the vault's revision stands: the extension asks
// for the same sites again and again, and reading the entries, hashing the record ids and
// writing the items cost more than the rest of the answer. Used under VAULT_LOCK.
class PeekItemsCache {
 public:
  // The items of `domain` at `revision`; `write` makes them when they are not kept yet.
  template <class Write>
  const PeekItems& of(std::uint64_t revision, const std::string& domain, Write&& write) {
    if (revision != revision_ || by_domain_.size() >= MAX_SITES) {
      by_domain_.clear();
      revision_ = revision;
    }
    const auto found = by_domain_.find(domain);
    if (found != by_domain_.end()) return found->second;
    return by_domain_.emplace(domain, std::forward<Write>(write)()).first->second;
  }

 private:
  // Bounds what the cache holds when the extension walks through many sites.
  static constexpr std::size_t MAX_SITES = 4096;

  std::unordered_map<std::string, PeekItems> by_domain_;
  std::uint64_t revision_ = 0;
};

}  // namespace server
