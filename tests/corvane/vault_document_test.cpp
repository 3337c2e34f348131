/*
 * Checks how a vault, held as one JSON document, is shaped, searched, changed and repaired.
 * upsert_entry looks for an entry by record id, then by domain and user name, and otherwise adds
 * one; find_entry returns a pointer into the document. migrate_swapped_fields repairs stored
 * entries whose values slid one field along, and the two _looks_like functions are checked alone
 * for the limits they draw. _ensure_shape turns a parsed payload into a document with the expected
 * members or refuses it.
 */
#include "corvane/vault/vault_document.hpp"

#include <regex>

#include <gtest/gtest.h>

#include "support/case_name.hpp"

namespace corvane {
namespace {

constexpr std::int64_t NOW = 1'700'000'000;

// Sets the entries as given, past upsert_entry and its defaults, so that tests can start from odd
// or broken ones.
Json vault_with(Json entries) {
  Json vault = new_empty_document(NOW);
  vault["entries"] = std::move(entries);
  return vault;
}

TEST(UpsertEntry, NewEntryHasMembersInOrderAndDefaults) {
  Json vault = new_empty_document(NOW);
  // Domain and user name lose the blanks at their ends and the domain its capitals, but the
  // password is kept as typed, since blanks may be part of it.
  upsert_entry(vault, "  Example.COM ", " alice ", " pw with blanks ");
  ASSERT_EQ(vault["entries"].size(), 1u);
  const Json& entry = vault["entries"][0];
  std::vector<std::string> names;
  for (const auto& [name, value] : entry.items()) names.push_back(name);
  EXPECT_EQ(names, (std::vector<std::string>{"id", "domain", "username", "password", "display_name",
                                             "collections"}));
  EXPECT_TRUE(std::regex_match(entry["id"].get<std::string>(), std::regex("[0-9a-f]{12}")));
  EXPECT_EQ(entry["domain"], "example.com");
  EXPECT_EQ(entry["username"], "alice");
  EXPECT_EQ(entry["password"], " pw with blanks ");
  EXPECT_EQ(entry["display_name"], "example.com");
  EXPECT_EQ(entry["collections"], Json::array());
}

TEST(UpsertEntry, SameDomainAndUsernameUpdatesOneEntry) {
  Json vault = new_empty_document(NOW);
  upsert_entry(vault, "example.com", "alice", "old", "Work");
  // An empty password overwrites the old one, while the display name left out here keeps Work.
  upsert_entry(vault, " EXAMPLE.com", "alice", "");
  ASSERT_EQ(vault["entries"].size(), 1u);
  EXPECT_EQ(vault["entries"][0]["password"], "");
  EXPECT_EQ(vault["entries"][0]["display_name"], "Work");
  // Compares addresses: find_entry gives the entry inside the vault, not a copy.
  EXPECT_EQ(find_entry(vault, "Example.com "), &vault["entries"][0]);
}

// Domains match whatever their case, user names only exactly.
TEST(UpsertEntry, UsernameDifferingInCaseIsAnotherAccount) {
  Json vault = new_empty_document(NOW);
  upsert_entry(vault, "example.com", "alice", "one");
  upsert_entry(vault, "example.com", "Alice", "two");
  EXPECT_EQ(vault["entries"].size(), 2u);
}

TEST(UpsertEntry, RecordIdSelectsTheEntryToRewrite) {
  Json vault = vault_with(Json::parse(
      R"([{"id": "aaaaaaaaaaaa", "domain": "old.com", "username": "u", "password": "p",
           "display_name": "Old", "collections": null, "extra": 1}])"));
  // The id alone picks the entry, although domain and user name both differ. The empty display
  // name keeps Old, the null collections become an array and extra survives.
  upsert_entry(vault, "New.com", "v", "q", "", "aaaaaaaaaaaa");
  const Json& entry = vault["entries"][0];
  EXPECT_EQ(entry["domain"], "new.com");
  EXPECT_EQ(entry["username"], "v");
  EXPECT_EQ(entry["password"], "q");
  EXPECT_EQ(entry["display_name"], "Old");
  EXPECT_EQ(entry["collections"], Json::array());
  EXPECT_EQ(entry["extra"], 1);
}

TEST(UpsertEntry, UnknownRecordIdFallsBackToDomainAndUsernameThenCreatesWithThatId) {
  Json vault = new_empty_document(NOW);
  upsert_entry(vault, "example.com", "alice", "one");
  upsert_entry(vault, "example.com", "alice", "two", "", "bbbbbbbbbbbb");
  ASSERT_EQ(vault["entries"].size(), 1u);
  EXPECT_EQ(vault["entries"][0]["password"], "two");
  // Nothing matches bob, so a new entry is made under the id asked for. This also shows that
  // alice's entry did not take that id over, or it would be rewritten here.
  upsert_entry(vault, "example.com", "bob", "three", "", "bbbbbbbbbbbb");
  EXPECT_EQ(vault["entries"][1]["id"], "bbbbbbbbbbbb");
}

TEST(UpsertEntry, RepairsShiftedArguments) {
  Json vault = new_empty_document(NOW);
  upsert_entry(vault, "example.com", "Example.com", "alice@mail.org", "S3cretPw!");
  const Json& entry = vault["entries"][0];
  EXPECT_EQ(entry["username"], "alice@mail.org");
  EXPECT_EQ(entry["password"], "S3cretPw!");
  EXPECT_EQ(entry["display_name"], "example.com");
}

TEST(UpsertEntry, ReplacesAnEntriesMemberThatIsNotAnArray) {
  Json vault = new_empty_document(NOW);
  vault["entries"] = "broken";
  upsert_entry(vault, "example.com", "alice", "pw");
  EXPECT_EQ(vault["entries"].size(), 1u);
}

// Only case is evened out. If Mail.Example.com were cut down to example.com, the first entry would
// answer the first search.
TEST(FindEntry, ComparesStoredDomainWithoutReduction) {
  Json vault =
      vault_with(Json::parse(R"([{"domain": "Mail.Example.com"}, {"domain": "example.com"}])"));
  EXPECT_EQ(find_entry(vault, "example.com"), &vault["entries"][1]);
  EXPECT_EQ(find_entry(vault, "mail.example.com"), &vault["entries"][0]);
  EXPECT_EQ(find_entry(vault, "other.com"), nullptr);
  Json no_entries = Json::object();
  EXPECT_EQ(find_entry(no_entries, "example.com"), nullptr);
}

struct ShiftCase {
  const char* name;
  const char* username;
  const char* password;
  const char* display_name;
  bool repaired;
};

class MigrateSwappedFields : public testing::TestWithParam<ShiftCase> {};

TEST_P(MigrateSwappedFields, RepairsOnlyEntriesThatLookShifted) {
  const ShiftCase& c = GetParam();
  Json vault = vault_with(Json::array({Json{{"domain", "example.com"},
                                            {"username", c.username},
                                            {"password", c.password},
                                            {"display_name", c.display_name},
                                            {"note", "kept"}}}));
  const Json before = vault;
  EXPECT_EQ(migrate_swapped_fields(vault), c.repaired);
  const Json& entry = vault["entries"][0];
  if (c.repaired) {
    EXPECT_EQ(entry["username"], std::string(c.password));
    EXPECT_EQ(entry["password"], std::string(c.display_name));
    EXPECT_EQ(entry["display_name"], "example.com");
    EXPECT_EQ(entry["note"], "kept");
  } else {
    EXPECT_EQ(vault, before);
  }
}

// A repair needs three things: the user name equals the domain in any case, the password looks
// like a user name, and the display name looks like a password and is neither the domain nor an
// address. Ten letters without a digit or symbol fail where twelve pass.
INSTANTIATE_TEST_SUITE_P(
    Table, MigrateSwappedFields,
    testing::Values(
        ShiftCase{"email_and_ten_chars_with_digit", "example.com", "alice@mail.org", "abcdefgh12",
                  true},
        ShiftCase{"plain_username_and_symbol", "EXAMPLE.COM", "alice", "pass-word", true},
        ShiftCase{"twelve_letters", "example.com", "alice", "abcdefghijkl", true},
        ShiftCase{"letters_only_short", "example.com", "alice@mail.org", "abcdefghij", false},
        ShiftCase{"six_letters", "example.com", "alice", "abcdef", false},
        ShiftCase{"username_not_domain", "bob", "alice@mail.org", "abcdefgh12", false},
        ShiftCase{"display_name_is_domain", "example.com", "alice", "Example.com", false},
        ShiftCase{"password_with_space", "example.com", "alice smith", "abcdefgh12", false},
        ShiftCase{"display_name_too_short", "example.com", "alice", "ab1", false},
        ShiftCase{"display_name_is_email", "example.com", "alice", "x1@mail.org", false},
        ShiftCase{"display_name_with_space", "example.com", "alice", "abc 12345", false},
        ShiftCase{"empty_password", "example.com", "", "abcdefgh12", false}),
    test_support::CaseName());

TEST(MigrateSwappedFields, SkipsWhatIsNotAnEntry) {
  // A number, a text, an empty domain and a missing one are passed over without an exception, as
  // are the two malformed documents below.
  Json vault = vault_with(Json::parse(R"([1, "x", {"domain": ""}, {}])"));
  EXPECT_FALSE(migrate_swapped_fields(vault));
  Json not_object = Json::array();
  EXPECT_FALSE(migrate_swapped_fields(not_object));
  Json bad_entries = Json{{"entries", "x"}};
  EXPECT_FALSE(migrate_swapped_fields(bad_entries));
}

struct LooksCase {
  const char* name;
  const char* text;
  bool username;
  bool passwordish;
};

class LooksLike : public testing::TestWithParam<LooksCase> {};

TEST_P(LooksLike, ClassifiesText) {
  EXPECT_EQ(_looks_like_username(GetParam().text), GetParam().username);
  EXPECT_EQ(_looks_like_passwordish(GetParam().text), GetParam().passwordish);
}

// A text can look like both, as passw0rd does. The six umlaut letters take 12 bytes but count as
// six characters, and as letters rather than symbols, so they do not pass for a password. Five
// characters are too short for one even with a digit and a symbol.
INSTANTIATE_TEST_SUITE_P(
    Table, LooksLike,
    testing::Values(LooksCase{"empty", "   ", false, false},
                    LooksCase{"email", " bob@mail.example ", true, false},
                    LooksCase{"email_with_space_local", "bo b@mail.org", false, false},
                    LooksCase{"name_with_space", "bob smith", false, false},
                    LooksCase{"word", "password", true, false},
                    LooksCase{"word_with_digit", "passw0rd", true, true},
                    LooksCase{"symbol", "pass!word", true, true},
                    LooksCase{"unicode_symbol", "pass\xe2\x82\xacword", true, true},
                    LooksCase{"unicode_letters_only",
                              "\xc3\xa4\xc3\xb6\xc3\xbc\xc3\xa4\xc3\xb6\xc3\xbc", true, false},
                    LooksCase{"twelve_letters", "abcdefghijkl", true, true},
                    LooksCase{"five_chars", "ab1!x", true, false}),
    test_support::CaseName());

TEST(LooksLike, LengthLimitsCountCharacters) {
  EXPECT_TRUE(_looks_like_username(std::string(80, 'a')));
  EXPECT_FALSE(_looks_like_username(std::string(81, 'a')));
  std::string eighty_accents;
  for (int i = 0; i < 80; ++i) eighty_accents += "\xc3\xa9";  // 160 bytes, 80 characters
  EXPECT_TRUE(_looks_like_username(eighty_accents));
  EXPECT_TRUE(_looks_like_passwordish(std::string(256, 'a')));
  EXPECT_FALSE(_looks_like_passwordish(std::string(257, 'a')));
}

// Null, false, zero and empty values count as no payload yet and give what a new vault holds.
TEST(EnsureShape, FalsyPayloadsBecomeEmptyDocuments) {
  for (const char* text : {"null", "false", "0", "0.0", "\"\"", "[]", "{}"}) {
    const Json document = _ensure_shape(Json::parse(text), NOW);
    EXPECT_EQ(document, new_empty_document(NOW)) << text;
  }
}

// Content of another kind throws, so that it is not silently replaced by an empty vault.
TEST(EnsureShape, OtherNonObjectsAreRefused) {
  for (const char* text : {"true", "1", "\"x\"", "[1]"}) {
    EXPECT_THROW(_ensure_shape(Json::parse(text), NOW), VaultPayloadError) << text;
  }
}

TEST(EnsureShape, KeepsPresentMembersAndUnknownOnes) {
  // Members present keep their place and value, even a created that is no time; missing ones are
  // added behind them, updated with the time passed in. Inside the entries only the null
  // collections changes: the second entry gains no domain.
  const Json document = _ensure_shape(
      Json::parse(
          R"({"zz": 1, "created": "odd", "entries": [{"domain": "a.com", "collections": null, "x": 2}, {"collections": ["c_1"]}]})"),
      NOW);
  EXPECT_EQ(
      to_json_text(document, PAYLOAD_FORM),
      R"({"zz":1,"created":"odd","entries":[{"domain":"a.com","collections":[],"x":2},{"collections":["c_1"]}],"collections":[],"updated":1700000000})");
}

}  // namespace
}  // namespace corvane
