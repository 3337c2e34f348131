// The account index answers every look-up as the walking look-ups of vault_document do.
#include "corvane/vault/account_index.hpp"

#include "corvane/vault/vault_document.hpp"

namespace corvane {
namespace {

// Entries that are awkward to look up, at fixed positions: 0 and 2 differ in letter case and
// blanks alone, 1 is not an object, 3 has no username, 4 is the single one for shop.org, and 5 has
// a non-ASCII domain and an empty username. The tests below rely on this order.
Json tricky_vault() {
  Json vault = new_empty_document(1);
  Json& entries = vault["entries"];
  entries.push_back(Json{{"domain", "Example.COM"}, {"username", " ann "}, {"password", "1"}});
  entries.push_back("not an entry");
  entries.push_back(Json{{"domain", "example.com"}, {"username", "ann"}, {"password", "2"}});
  entries.push_back(Json{{"domain", "example.com"}, {"password", "3"}});
  entries.push_back(Json{{"domain", "shop.org"}, {"username", "bob"}, {"password", "4"}});
  entries.push_back(Json{{"domain", "ÉCOLE.fr"}, {"username", ""}, {"password", "5"}});
  return vault;
}

// Turns a found entry into its position by pointer subtraction, which is valid because a JSON
// array keeps its elements contiguous. The entry must belong to this very vault, not to a copy.
// Null becomes an empty optional, the form in which the index reports no match.
std::optional<std::size_t> position_of(const Json& vault, const Json* entry) {
  if (entry == nullptr) return std::nullopt;
  return static_cast<std::size_t>(entry - vault["entries"].get_ptr<const Json::array_t*>()->data());
}

TEST(AccountIndex, AnswersAsTheLookUpsThatWalkTheVault) {
  const Json vault = tricky_vault();
  const AccountIndex index(vault);
  // Covers exact matches, other letter case and blanks, an empty username, usernames that are not
  // stored, and an unknown domain.
  const std::pair<std::string, std::string> lookups[] = {
      {"example.com", "ann"},   {" EXAMPLE.com ", " ann"}, {"example.com", ""},
      {"example.com", "carol"}, {"shop.org", "bob"},       {"shop.org", "carol"},
      {"shop.org", ""},         {"école.fr", "dora"},      {"nowhere.net", "ann"}};
  for (const auto& [domain, username] : lookups) {
    SCOPED_TRACE(domain + " / " + username);
    // The expected position comes from the walking look-up, so the test holds the two
    // implementations to one answer without stating it.
    EXPECT_EQ(index.account(domain, username),
              position_of(vault, find_account(vault, domain, username)));
    EXPECT_EQ(index.entry_to_update(domain, username),
              position_of(vault, find_entry_to_update(vault, domain, username)));
  }
}

TEST(AccountIndex, AnAppendedEntryIsFoundAndAnEarlierOneStillWins) {
  Json vault = tricky_vault();
  AccountIndex index(vault);
  Json& entries = vault["entries"];
  entries.push_back(new_entry("new.net", "erin", "6"));
  // The index is told of the position after the append: the vault starts with six entries, so erin
  // is at 6 and the second bob at 7.
  index.add(entries.size() - 1, "new.net", "erin");
  entries.push_back(new_entry("shop.org", "bob", "7"));
  index.add(entries.size() - 1, "shop.org", "bob");
  EXPECT_EQ(index.account("new.net", "erin"), entries.size() - 2);
  // bob of shop.org is now at 4 and 7, and the earlier position must be given.
  EXPECT_EQ(index.account("shop.org", "bob"), 4u);
  EXPECT_EQ(index.account("new.net", "erin"),
            position_of(vault, find_account(vault, "new.net", "erin")));
}

TEST(AccountIndex, AVaultWithoutEntriesHasNoAccounts) {
  // No document, no "entries" member, and "entries" of another type: building the index must
  // succeed and find nothing.
  for (const Json& vault : {Json(nullptr), Json::object(), Json{{"entries", "x"}}}) {
    EXPECT_FALSE(AccountIndex(vault).entry_to_update("example.com", "ann"));
  }
}

}  // namespace
}  // namespace corvane
