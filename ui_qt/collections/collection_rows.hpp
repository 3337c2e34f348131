#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <string>
#include <vector>

#include "corvane/text/json_text.hpp"

namespace server {
class Engine;
}

namespace desktop {

// A collection as the desktop shows it.
struct CollectionRecord {
  QString id;    // empty when the record has none
  QString name;  // trimmed; "(unnamed)" when that leaves nothing
  bool operator==(const CollectionRecord&) const = default;
};

// The collections of a vault document and their member sites, copied out of one reading.
struct CollectionsSnapshot {
  std::vector<CollectionRecord> collections;  // in stored order
  // Collection id → distinct registrable domains, sorted by code point. Built from the entries'
  // own memberships, whether or not an entry holds a password.
  QHash<QString, QStringList> members;

  QStringList members_of(const QString& collection_id) const {
    return members.value(collection_id);
  }
};

// The name a collection record is shown under.
QString collection_display_name(const std::string& stored_name);

// The registrable domain of each entry's domain, remembered from one snapshot to the next:
// reducing a domain costs more than all the rest of a rebuild's work on its entry, and the
// answer never changes while the program runs. Entries keep their places between rebuilds, so
// each is remembered by its position, which also reads memory in order.
class SiteNames {
 public:
  struct Site {
    std::string utf8;  // trimmed; empty when the domain names no site
    QString text;
  };

  // Starts a snapshot of a vault with `entries` entries.
  void start_pass(std::size_t entries);
  // The site of the entry at `position` (below `entries`), whose domain is `stored_domain` as
  // the entry holds it. The reference stays valid until the next start_pass.
  const Site& site_of(std::size_t position, const std::string& stored_domain);

 private:
  struct Known {
    std::string stored_domain;
    Site site;
    bool valid = false;
  };
  std::size_t entries_ = 0;
  std::vector<Known> known_;
};

// A document that is not a vault gives an empty snapshot; an entry that fails is skipped alone.
CollectionsSnapshot collections_snapshot_of(const corvane::Json& vault, SiteNames& names);

// The engine's vault, read under its lock; empty before a vault is loaded or when it cannot be
// read, never a failure.
CollectionsSnapshot snapshot_collections(const server::Engine& engine, SiteNames& names);

}  // namespace desktop
