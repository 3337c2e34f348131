/*
 * Checks the functions that group a vault's entries into named collections, working directly on
 * the JSON document. Membership is stored in each entry as a list of collection ids, so assigning,
 * removing and deleting edit the entries, while creating and renaming edit the list of
 * collections. The mutating calls return whether they report a change, and the tests often repeat
 * a call to see the second one return false. Tests create a collection first and then look up its
 * random id by name, since that id cannot be known beforehand.
 */
#include "server/vault/collections.hpp"

#include <regex>

#include <gtest/gtest.h>

#include "corvane/vault/vault_document.hpp"

namespace server {
namespace {

constexpr std::int64_t NOW = 1'700'000'000;

// The first two entries have different hosts but belong to one site, so an operation on
// example.com is expected to reach both. Tests also rely on the order: other.org is at index 2.
Json vault_with_sites() {
  Json vault = corvane::new_empty_document(NOW);
  corvane::upsert_entry(vault, "example.com", "alice", "pw1");
  corvane::upsert_entry(vault, "mail.example.com", "bob", "pw2");  // the same site
  corvane::upsert_entry(vault, "other.org", "carol", "pw3");
  return vault;
}

// The name must already exist, because the lookup result is dereferenced without a check.
std::string id_of(const Json& vault, const std::string& name) {
  return _find_collection_by_name(vault, name)->at("id").get<std::string>();
}

TEST(Collections, RandomIdShape) {
  EXPECT_TRUE(std::regex_match(_rand_id(), std::regex("c_[0-9a-f]{12}")));
  EXPECT_TRUE(std::regex_match(_rand_id("x_"), std::regex("x_[0-9a-f]{12}")));
}

TEST(Collections, CreateTrimsAndRefusesExactDuplicates) {
  Json vault = vault_with_sites();
  EXPECT_TRUE(_mut_create_collection(vault, "  Work ", NOW));
  // The first name was stored trimmed, so "Work" now matches it exactly and is refused.
  EXPECT_FALSE(_mut_create_collection(vault, "Work", NOW + 1));
  EXPECT_FALSE(_mut_create_collection(vault, "   ", NOW));
  EXPECT_TRUE(_mut_create_collection(vault, "work", NOW));  // case counts
  const Json& records = _get_collections(vault);
  ASSERT_EQ(records.size(), 2u);
  std::vector<std::string> names;
  // The keys are collected by iteration because comparing single fields would not reveal a change
  // in their order.
  for (const auto& [name, value] : records[0].items()) names.push_back(name);
  EXPECT_EQ(names, (std::vector<std::string>{"id", "name", "created"}));
  EXPECT_EQ(records[0]["name"], "Work");
  EXPECT_EQ(records[0]["created"], NOW);
  // Creating a collection does not make it the last used one.
  EXPECT_EQ(_get_last_cid(vault), "");
  // Comparing addresses proves that the lookup returns a pointer into the vault's own array and
  // not to a copy. The name is trimmed but its case counts, so " work " finds the second record.
  EXPECT_EQ(_find_collection(vault, id_of(vault, " work ")), &records[1]);
}

TEST(Collections, RenameAllowsDuplicatesAndAlwaysReportsChange) {
  Json vault = vault_with_sites();
  _mut_create_collection(vault, "A", NOW);
  _mut_create_collection(vault, "B", NOW);
  const std::string b = id_of(vault, "B");
  // Unlike creation, renaming does not refuse a name that is already taken. The new name is
  // trimmed here too.
  EXPECT_TRUE(_mut_rename_collection(vault, b, " A "));
  // The name is already "A", yet the call still returns true; only an unknown id gives false.
  EXPECT_TRUE(_mut_rename_collection(vault, b, "A"));
  EXPECT_FALSE(_mut_rename_collection(vault, "c_000000000000", "C"));
  EXPECT_EQ(_find_collection(vault, b)->at("name"), "A");
  // Two collections are now called "A", and a lookup by name returns the first in the list.
  EXPECT_EQ(_find_collection_by_name(vault, "A"), &_get_collections(vault)[0]);
}

TEST(Collections, AssignCoversEveryAccountOfTheSite) {
  Json vault = vault_with_sites();
  _mut_create_collection(vault, "Work", NOW);
  const std::string id = id_of(vault, "Work");
  // Naming example.com also marks the mail.example.com entry, hence two members below. The
  // repeated call finds both marked and reports no change.
  EXPECT_TRUE(_mut_assign_domain_to_collection(vault, "example.com", id));
  EXPECT_FALSE(_mut_assign_domain_to_collection(vault, "example.com", id));
  EXPECT_EQ(_count_members(vault, id), 2u);
  EXPECT_EQ(_entries_for_domain(vault, " Example.COM ").size(), 2u);
}

TEST(Collections, AssignAddsAUrlOnlyEntryForANewSite) {
  Json vault = vault_with_sites();
  _mut_create_collection(vault, "Work", NOW);
  const std::string id = id_of(vault, "Work");
  EXPECT_TRUE(_mut_assign_domain_to_collection(vault, "new.net", id));
  // No entry exists for new.net, so one is appended to carry the membership, with empty
  // credentials and the domain as its display name.
  const Json& entry = vault["entries"].back();
  EXPECT_EQ(entry["domain"], "new.net");
  EXPECT_EQ(entry["username"], "");
  EXPECT_EQ(entry["password"], "");
  EXPECT_EQ(entry["display_name"], "new.net");
  EXPECT_EQ(entry["collections"], Json::array({id}));
  EXPECT_FALSE(_mut_assign_domain_to_collection(vault, "new.net", id));
}

TEST(Collections, RemoveEndsMembershipButKeepsEntries) {
  Json vault = vault_with_sites();
  _mut_create_collection(vault, "Work", NOW);
  const std::string id = id_of(vault, "Work");
  _mut_assign_domain_to_collection(vault, "example.com", id);
  _mut_assign_domain_to_collection(vault, "new.net", id);
  // Taken after new.net was added, so the count is four and covers the entry that exists only for
  // its membership.
  const std::size_t entries = vault["entries"].size();
  // A full URL is reduced to its site, and both accounts of that site leave at once. That is why
  // the next call, with the bare domain, has nothing left to remove.
  EXPECT_TRUE(_mut_remove_domain_from_collection(vault, id, "https://www.example.com/"));
  EXPECT_FALSE(_mut_remove_domain_from_collection(vault, id, "example.com"));
  EXPECT_TRUE(_mut_remove_domain_from_collection(vault, id, "new.net"));
  EXPECT_FALSE(_mut_remove_domain_from_collection(vault, "", "new.net"));
  EXPECT_EQ(vault["entries"].size(), entries);
  EXPECT_EQ(_count_members(vault, id), 0u);
}

TEST(Collections, DeleteCleansMembershipsAndLastUsed) {
  Json vault = vault_with_sites();
  _mut_create_collection(vault, "Work", NOW);
  const std::string id = id_of(vault, "Work");
  _mut_assign_domain_to_collection(vault, "other.org", id);
  // The setter returns whether the stored value changed, so repeating the same id gives false.
  EXPECT_TRUE(_set_last_cid(vault, id));
  EXPECT_FALSE(_set_last_cid(vault, id));
  EXPECT_TRUE(_mut_delete_collection(vault, id));
  EXPECT_EQ(_get_collections(vault).size(), 0u);
  EXPECT_EQ(_count_members(vault, id), 0u);
  // Deletion also clears the last used id when it names the deleted collection, so it cannot point
  // at something that no longer exists.
  EXPECT_EQ(_get_last_cid(vault), "");
  EXPECT_EQ(vault["entries"].size(), 3u);
  EXPECT_FALSE(_mut_delete_collection(vault, id));
}

TEST(Collections, DeletingAnIdOnlyEntriesStillCarry) {
  Json vault = vault_with_sites();
  // No collection has this id; only an entry mentions it, and twice. Deletion must still report a
  // change and remove both mentions, leaving an empty list.
  vault["entries"][2]["collections"] = Json::array({"c_dead00000000", "c_dead00000000"});
  EXPECT_TRUE(_mut_delete_collection(vault, "c_dead00000000"));
  EXPECT_EQ(vault["entries"][2]["collections"], Json::array());
}

TEST(Collections, LastCidOnAnEmptyDocument) {
  Json vault = corvane::new_empty_document(NOW);
  // A missing field already reads as "", so setting "" is no change and must not add the key to
  // the document.
  EXPECT_FALSE(_set_last_cid(vault, ""));
  EXPECT_FALSE(vault.contains("last_collection_id"));
}

}  // namespace
}  // namespace server
