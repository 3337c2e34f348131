#include "server/site_index.hpp"

#include "corvane/domain.hpp"
#include "server/site_identity.hpp"

namespace server {

const std::vector<std::size_t>& SiteIndex::entries_of(const VaultSlot& vault,
                                                      const std::string& site) {
  if (!built_ || built_for_ != vault.revision()) rebuild(vault);
  static const std::vector<std::size_t> none;
  const auto found = by_site_.find(site);
  return found == by_site_.end() ? none : found->second;
}

void SiteIndex::rebuild(const VaultSlot& vault) {
  by_site_.clear();
  built_ = true;
  built_for_ = vault.revision();
  if (!vault || !vault->is_object()) return;
  const auto entries = vault->find("entries");
  if (entries == vault->end() || !entries->is_array()) return;
  // Texts of entries long gone are dropped now and then, so that the cache stays near the
  // vault's own size.
  if (reduced_.size() > 2 * entries->size() + 1024) reduced_.clear();
  // Many entries share a domain text; each distinct text is reduced once.
  for (std::size_t position = 0; position < entries->size(); ++position) {
    const corvane::Json& entry = (*entries)[position];
    if (!entry.is_object()) continue;
    const auto domain = entry.find("domain");
    const std::string text = domain == entry.end() ? std::string() : corvane::as_text(*domain);
    auto [slot, fresh] = reduced_.try_emplace(text);
    if (fresh) slot->second = _norm(corvane::etld1(text));
    if (!slot->second.empty()) by_site_[slot->second].push_back(position);
  }
}

}  // namespace server
