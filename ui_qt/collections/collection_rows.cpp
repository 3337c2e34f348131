/*
 * Turns the vault document into the snapshot that fills the Collections tree. The collection
 * records are copied in stored order; then one walk over the entries groups pointers to their
 * sites by collection id, and each group is sorted, stripped of duplicates and copied out as text.
 * The pointers lead into the SiteNames cache, which therefore must not be resized between the
 * first look-up of a pass and the end of the snapshot.
 */
#include "ui_qt/collections/collection_rows.hpp"

#include <algorithm>

#include "corvane/sites/domain.hpp"
#include "corvane/text/unicode_text.hpp"
#include "server/engine/engine.hpp"
#include "server/vault/collections.hpp"

namespace desktop {
namespace {

using corvane::Json;
using Site = SiteNames::Site;
using SitesById = std::unordered_map<std::string, std::vector<const Site*>>;

void add_memberships(const Json& entry, std::size_t position, SitesById& sites, SiteNames& names) {
  if (!entry.is_object()) return;
  // Most logins belong to no collection: their sites are never reduced.
  const auto ids = entry.find("collections");
  if (ids == entry.end() || !ids->is_array() || ids->empty()) return;
  const auto domain = entry.find("domain");
  if (domain == entry.end() || !domain->is_string()) return;
  const Site& site = names.site_of(position, domain->get_ref<const std::string&>());
  // A blank domain, or one that reduces to nothing, is filed under no collection.
  if (site.utf8.empty()) return;
  for (const Json& id : *ids) {
    if (id.is_string() && !id.get_ref<const std::string&>().empty()) {
      // The cache owns the site. An id listed twice in one entry adds the same pointer twice,
      // which sorted_distinct later evens out.
      sites[id.get<std::string>()].push_back(&site);
    }
  }
}

QStringList sorted_distinct(std::vector<const Site*>& domains) {
  // std::string orders UTF-8 by byte, which is the order of code points.
  std::sort(domains.begin(), domains.end(),
            [](const Site* a, const Site* b) { return a->utf8 < b->utf8; });
  // unique() drops only neighbouring equals, so it relies on the sort above.
  domains.erase(std::unique(domains.begin(), domains.end(),
                            [](const Site* a, const Site* b) { return a->utf8 == b->utf8; }),
                domains.end());
  QStringList list;
  list.reserve(static_cast<qsizetype>(domains.size()));
  for (const Site* site : domains) list.push_back(site->text);
  return list;
}

}  // namespace

void SiteNames::start_pass(std::size_t entries) {
  entries_ = entries;
}

const SiteNames::Site& SiteNames::site_of(std::size_t position, const std::string& stored_domain) {
  // Sized on the pass's first look-up, so that a vault with no filed login sets nothing aside.
  if (known_.size() != entries_) known_.resize(entries_);
  Known& known = known_[position];
  // The position alone is not trusted: when a deleted entry shifts the later ones, their stored
  // domains no longer match and are reduced again. A shift costs time but cannot give a wrong
  // site.
  if (known.valid && known.stored_domain == stored_domain) return known.site;
  const std::string domain = corvane::trim(stored_domain);
  std::string site = domain.empty() ? std::string() : corvane::trim(corvane::etld1(domain));
  // Converted before the next line moves `site` away.
  QString text = QString::fromStdString(site);
  // Reached only when the reduction did not throw; otherwise the slot keeps its former domain and
  // site, which still belong together.
  known = Known{stored_domain, Site{std::move(site), std::move(text)}, true};
  return known.site;
}

QString collection_display_name(const std::string& stored_name) {
  const QString name = QString::fromStdString(stored_name).trimmed();
  return name.isEmpty() ? QStringLiteral("(unnamed)") : name;
}

CollectionsSnapshot collections_snapshot_of(const Json& vault, SiteNames& names) {
  CollectionsSnapshot snapshot;
  if (!vault.is_object()) return snapshot;
  for (const Json& record : server::_get_collections(vault)) {
    snapshot.collections.push_back(
        CollectionRecord{QString::fromStdString(corvane::member_text(record, "id")),
                         collection_display_name(corvane::member_text(record, "name"))});
  }
  SitesById sites;
  const Json* entries = corvane::member(vault, "entries");
  if (entries != nullptr && entries->is_array()) {
    names.start_pass(entries->size());
    for (std::size_t position = 0; position < entries->size(); ++position) {
      try {
        add_memberships((*entries)[position], position, sites, names);
      } catch (const std::exception&) {
        // One odd entry must not empty the whole tree.
      }
    }
  }
  snapshot.members.reserve(static_cast<qsizetype>(sites.size()));
  for (auto& [id, domains] : sites) {
    // The keys come from the entries, so an id that no collection record bears still gets a list
    // here.
    snapshot.members.insert(QString::fromStdString(id), sorted_distinct(domains));
  }
  return snapshot;
}

CollectionsSnapshot snapshot_collections(const server::Engine& engine, SiteNames& names) {
  try {
    return engine.read_vault([&names](const Json* vault) {
      // The snapshot holds copies only, so nothing in it points into the vault once the read is
      // over.
      return vault != nullptr ? collections_snapshot_of(*vault, names) : CollectionsSnapshot{};
    });
  } catch (const std::exception&) {
    return {};
  }
}

}  // namespace desktop
