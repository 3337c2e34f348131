#include "corvane/import/login_import_plan.hpp"

#include <gtest/gtest.h>

#include "corvane/vault/vault_document.hpp"

namespace corvane {
namespace {

Json fixture_vault() {
  Json vault = new_empty_document(1);
  upsert_entry(vault, "example.com", "alice", "alice-pw");
  upsert_entry(vault, "example.com", "bob", "bob-pw");
  // A site put into a collection before any login of it was saved.
  upsert_entry(vault, "example.org", "", "");
  // A password saved without a user name.
  upsert_entry(vault, "example.net", "", "forum-pw");
  return vault;
}

const std::string FIXTURE_FILE =
    "name,url,username,password,note\n"
    "Example,https://example.com,alice,alice-pw,\n"          // saved already
    "Example,https://www.example.com,bob,changed-pw,\n"      // conflict: the saved one stays
    "Shop,https://shop.example.org/cart,carol,carol-pw,\n"   // new, in the entry made for it
    "Forum,https://forum.example.net,dave,dave-pw,\n"        // conflict with the saved password
    "New,https://new.example.io,erin,erin-pw,\n"             // new
    "New again,https://new.example.io/x,erin,erin-pw,\n"     // as saved by the row before
    "New changed,https://new.example.io/y,erin,other-pw,\n"  // conflict with the row before
    "Nothing,https://nothing.example.io,frank,,\n";          // skipped

std::vector<std::string> names(const LoginImportPlan& plan, const CsvLogins& csv) {
  std::vector<std::string> result;
  for (const std::size_t index : plan.new_logins) {
    result.push_back(csv.logins[index].site + " " + csv.logins[index].username);
  }
  return result;
}

std::vector<std::string> names(const std::vector<SiteAccount>& accounts) {
  std::vector<std::string> result;
  for (const SiteAccount& account : accounts) {
    result.push_back(account.site + " " + account.username);
  }
  return result;
}

TEST(PlanLoginImport, CountsNewSavedConflictingAndSkippedLogins) {
  const CsvLogins csv = read_csv_logins(FIXTURE_FILE);
  const LoginImportPlan plan = plan_login_import(fixture_vault(), csv);
  EXPECT_EQ(names(plan, csv), (std::vector<std::string>{"example.org carol", "example.io erin"}));
  EXPECT_EQ(plan.already_saved, 2u);
  EXPECT_EQ(names(plan.conflicts),
            (std::vector<std::string>{"example.com bob", "example.net dave", "example.io erin"}));
  EXPECT_EQ(plan.skipped, 1u);
}

// A site's entry without a user name takes one login only, and a login without a user name is
// saved after those with one, so that none of them fills the entry it makes.
TEST(PlanLoginImport, OneLoginFillsAnEntryWithoutUserName) {
  const CsvLogins csv = read_csv_logins(
      "name,url,username,password,note\n"
      "Blank,https://shop.example.org,,blank-pw,\n"
      "Carol,https://shop.example.org,carol,carol-pw,\n"
      "Dan,https://shop.example.org,dan,dan-pw,\n");
  const LoginImportPlan plan = plan_login_import(fixture_vault(), csv);
  EXPECT_EQ(names(plan, csv),
            (std::vector<std::string>{"example.org carol", "example.org dan", "example.org "}));
}

}  // namespace
}  // namespace corvane
