#include "server/vault/site_index.hpp"

#include <gtest/gtest.h>

namespace server {
namespace {

using corvane::Json;

Json vault_with(std::initializer_list<const char*> domains) {
  Json entries = Json::array();
  for (const char* domain : domains) entries.push_back(Json{{"domain", domain}});
  return Json{{"entries", entries}};
}

TEST(SiteIndex, GroupsEntriesByRegistrableDomainInDocumentOrder) {
  VaultSlot vault;
  vault = vault_with({"www.Example.com", "other.org", "https://a.example.com/x", "", "10.0.0.7"});
  SiteIndex index;
  EXPECT_EQ(index.entries_of(vault, "example.com"), (std::vector<std::size_t>{0, 2}));
  EXPECT_EQ(index.entries_of(vault, "10.0.0.7"), (std::vector<std::size_t>{4}));
  EXPECT_TRUE(index.entries_of(vault, "").empty());
  EXPECT_TRUE(index.entries_of(vault, "missing.net").empty());
}

TEST(SiteIndex, FollowsReplacementsAndReportedChanges) {
  VaultSlot vault;
  SiteIndex index;
  EXPECT_TRUE(index.entries_of(vault, "example.com").empty());  // no document yet

  vault = vault_with({"example.com"});
  EXPECT_EQ(index.entries_of(vault, "example.com").size(), 1u);

  (*vault)["entries"].push_back(Json{{"domain", "shop.example.com"}});
  vault.note_changed();  // what the engine does after every mutator it runs
  EXPECT_EQ(index.entries_of(vault, "example.com").size(), 2u);

  vault.reset();
  EXPECT_TRUE(index.entries_of(vault, "example.com").empty());
}

TEST(SiteIndex, KeepsItsGroupsAcrossChangesReportedAsBesideTheEntriesSites) {
  VaultSlot vault;
  vault = vault_with({"example.com"});
  SiteIndex index;
  ASSERT_EQ(index.entries_of(vault, "example.com").size(), 1u);

  // Reported as beside the sites, even a new entry is not seen: only changes that truly leave
  // every entry and domain as they are may be reported so.
  (*vault)["entries"].push_back(Json{{"domain", "shop.example.com"}});
  vault.note_changed_beside_entry_sites();
  EXPECT_EQ(index.entries_of(vault, "example.com").size(), 1u);

  vault.note_changed();
  EXPECT_EQ(index.entries_of(vault, "example.com").size(), 2u);
}

TEST(SiteIndex, ToleratesMalformedDocuments) {
  VaultSlot vault;
  SiteIndex index;
  for (Json document : {Json::array(), Json{{"entries", "text"}},
                        Json{{"entries", Json::array({1, Json{{"domain", 5}}, nullptr})}}}) {
    vault = document;
    EXPECT_TRUE(index.entries_of(vault, "example.com").empty());
  }
}

}  // namespace
}  // namespace server
