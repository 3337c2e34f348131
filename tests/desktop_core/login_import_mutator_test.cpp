/*
 * Checks that importing CSV logins adds only the accounts the vault lacks, puts them into
 * collections named after their groups and changes nothing the second time. The mutator edits the
 * vault in place, returns whether it changed anything and reports the number of added logins
 * through a shared counter.
 */
#include "ui_qt/core/changes/login_import_mutator.hpp"

#include <gtest/gtest.h>

#include "corvane/vault/vault_document.hpp"
#include "server/vault/collections.hpp"

namespace {

using corvane::Json;

// Alice and dave are already in the vault when the import runs, dave with another password, so
// three of the five rows are new.
const std::string FILE_TEXT =
    "Group,Title,Username,Password,URL,Notes,TOTP,Icon,Last Modified,Created\n"
    "Root/Work,Example,alice,alice-pw,https://example.com,,,0,,\n"
    "Root/Work,Example,dave,other-pw,https://example.com,,,0,,\n"
    "Root/Work,VPN,bob,bob-pw,https://vpn.example.org/login?token=abc#top,,,0,,\n"
    "Root/Home,Router,,router-pw,192.168.0.1,,,0,,\n"
    "Root/Home,Mail,carol,carol-pw,https://mail.example.org/,,,0,,\n";

// The names of the collections that hold the entry, in the vault's order of collections.
std::vector<std::string> collections_of(const Json& vault, const Json& entry) {
  // Entries refer to collections by id, so the names have to be looked up in the records.
  std::vector<std::string> names;
  for (const Json& record : vault["collections"]) {
    for (const Json& id : entry["collections"]) {
      if (id == record["id"]) names.push_back(record["name"]);
    }
  }
  return names;
}

TEST(LoginImportMutator, SavesTheNewLoginsIntoTheirCollectionsOnce) {
  Json vault = corvane::new_empty_document(1);
  corvane::upsert_entry(vault, "example.com", "alice", "alice-pw");
  corvane::upsert_entry(vault, "example.com", "dave", "dave-pw");
  server::_mut_create_collection(vault, "Work", 5);
  // Kept to show that the group Root/Work uses the existing record as it is instead of making a
  // second one.
  const Json work_before = vault["collections"][0];

  // Starts at 99 so that the later 3 and 0 prove the count is stored and not added to.
  const auto added = std::make_shared<std::atomic<std::size_t>>(99);
  const server::Mutator import =
      desktop::login_import_mutator(corvane::read_csv_logins(FILE_TEXT), 42, added);
  EXPECT_TRUE(import(vault));
  EXPECT_EQ(added->load(), 3u);

  ASSERT_EQ(vault["collections"].size(), 2u);
  EXPECT_EQ(vault["collections"][0], work_before);
  EXPECT_EQ(vault["collections"][1]["name"], "Home");
  EXPECT_EQ(vault["collections"][1]["created"], 42);

  // vpn.example.org and mail.example.org both belong to the site example.org. Bob comes from Work
  // and carol from Home, so both accounts end up in both collections.
  const Json* bob = corvane::find_account(vault, "example.org", "bob");
  ASSERT_NE(bob, nullptr);
  EXPECT_EQ((*bob)["password"], "bob-pw");
  EXPECT_EQ((*bob)["display_name"], "VPN");
  // What follows the path may carry a sign-in token, and is not stored.
  EXPECT_EQ((*bob)["login_url"], "https://vpn.example.org/login");
  // A collection holds whole sites.
  EXPECT_EQ(collections_of(vault, *bob), (std::vector<std::string>{"Work", "Home"}));

  const Json* carol = corvane::find_account(vault, "example.org", "carol");
  ASSERT_NE(carol, nullptr);
  EXPECT_EQ((*carol)["display_name"], "Mail");
  EXPECT_EQ(collections_of(vault, *carol), (std::vector<std::string>{"Work", "Home"}));

  // An empty username still names an account, and an IP address is kept whole as the site.
  const Json* router = corvane::find_account(vault, "192.168.0.1", "");
  ASSERT_NE(router, nullptr);
  EXPECT_EQ((*router)["password"], "router-pw");
  EXPECT_FALSE(router->contains("login_url"));
  EXPECT_EQ(collections_of(vault, *router), (std::vector<std::string>{"Home"}));

  // Logins saved before keep their password and their collections.
  EXPECT_EQ((*corvane::find_account(vault, "example.com", "dave"))["password"], "dave-pw");
  EXPECT_TRUE(collections_of(vault, *corvane::find_account(vault, "example.com", "alice")).empty());

  const Json after_first = vault;
  EXPECT_FALSE(import(vault));
  EXPECT_EQ(vault, after_first);
  EXPECT_EQ(added->load(), 0u);
}

}  // namespace
