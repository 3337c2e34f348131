/*
 * Checks the one record in the credential store that holds the vault key, the tokens and the allow
 * list. Tests write it through save_new_install or save_secrets, or place raw text in the
 * in-memory store, and read it back through load_or_init_secrets. Text that cannot be read as a
 * record gives defaults, a store that fails on reading sets keychain_error, and one that fails on
 * writing throws.
 */
#include "corvane/crypto/secrets_record.hpp"

#include <regex>

#include <gtest/gtest.h>

#include "support/case_name.hpp"
#include "support/memory_credential_store.hpp"

namespace corvane {
namespace {

using test_support::MemoryCredentialStore;

const SecureBytes KEY(32, 0xab);

std::string stored(const MemoryCredentialStore& store) {
  return store.items.at({"Talvane", "secrets:v1"});
}

TEST(SecretsRecord, NewInstallWritesTheRecordInOrderWithSpacedSeparators) {
  MemoryCredentialStore store;
  save_new_install(store, KEY);
  const std::string text = stored(store);
  EXPECT_TRUE(std::regex_match(
      text, std::regex(R"(\{"vault_key": "(ab){32}", "ws_token": "[0-9a-f]{32}", "email": "", )"
                       R"("msg_hmac_key": "[0-9a-f]{64}", "pair_allowlist": \[\]\})")))
      << text;

  const Secrets secrets = load_or_init_secrets(store);
  EXPECT_EQ(secrets.vault_key, KEY);
  // Both sizes are 32 but count different things: the message key is decoded from 64 hex digits
  // into bytes, while the token stays text of 32 characters.
  EXPECT_EQ(secrets.msg_hmac_key->size(), 32u);
  EXPECT_EQ(secrets.ws_token->size(), 32u);
  EXPECT_FALSE(secrets.keychain_error);
}

TEST(SecretsRecord, TwoInstallsDrawNewTokensAndEmptyTheAllowList) {
  MemoryCredentialStore store;
  save_new_install(store, KEY, "me@example.org");
  const Secrets first = load_or_init_secrets(store);
  // Fills the allow list first, so that the second install has something to empty.
  save_secrets(store, KEY, first.ws_token, first.email, *first.msg_hmac_key,
               std::vector<Json>{"ext-a"});
  save_new_install(store, KEY);
  const Secrets second = load_or_init_secrets(store);
  EXPECT_NE(first.ws_token, second.ws_token);
  EXPECT_NE(first.msg_hmac_key, second.msg_hmac_key);
  EXPECT_TRUE(second.pair_allowlist.empty());
  EXPECT_EQ(first.email, "me@example.org");
}

// Leaving out the last argument and passing an empty list differ: the first carries the stored
// list over, the second clears it. Entries need not be strings, as the 7 shows.
TEST(SecretsRecord, SaveSecretsKeepsOrReplacesTheAllowList) {
  MemoryCredentialStore store;
  save_new_install(store, KEY);
  const Secrets s = load_or_init_secrets(store);
  save_secrets(store, KEY, s.ws_token, "", *s.msg_hmac_key, std::vector<Json>{"ext-a", 7});
  save_secrets(store, KEY, s.ws_token, "", *s.msg_hmac_key);  // none: keep the stored list
  EXPECT_EQ(load_or_init_secrets(store).pair_allowlist, (std::vector<Json>{"ext-a", 7}));
  save_secrets(store, KEY, s.ws_token, "", *s.msg_hmac_key, std::vector<Json>{});
  EXPECT_TRUE(load_or_init_secrets(store).pair_allowlist.empty());
}

TEST(SecretsRecord, SaveSecretsWritesEachKeyForm) {
  MemoryCredentialStore store;
  // An empty vault key and an absent token are written as null, and a message key given as text
  // goes in as it stands, upper case included.
  save_secrets(store, {}, std::nullopt, "", std::string("ABCDEF"), std::vector<Json>{});
  EXPECT_EQ(
      stored(store),
      R"({"vault_key": null, "ws_token": null, "email": "", "msg_hmac_key": "ABCDEF", "pair_allowlist": []})");
  save_secrets(store, KEY, SecureString(""), "e", MessageKeyInput{}, std::vector<Json>{});
  EXPECT_EQ(load_or_init_secrets(store).ws_token, SecureString(""));  // empty text, not none
  EXPECT_EQ(load_or_init_secrets(store).msg_hmac_key, std::nullopt);
}

TEST(SecretsRecord, ExtraMembersAreDroppedAtTheNextWrite) {
  MemoryCredentialStore store;
  store.items[{"Talvane", "secrets:v1"}] =
      R"({"vault_key": null, "extra": 1, "pair_allowlist": ["x"]})";
  // With no list passed, the save has to take ["x"] from the old record, yet it does not carry
  // extra along.
  save_secrets(store, KEY, SecureString("t"), "", MessageKeyInput{});
  EXPECT_EQ(stored(store).find("extra"), std::string::npos);
  EXPECT_EQ(load_or_init_secrets(store).pair_allowlist, std::vector<Json>{"x"});
}

struct RecordCase {
  const char* name;
  const char* text;
};

class UnusableRecord : public testing::TestWithParam<RecordCase> {};

TEST_P(UnusableRecord, GivesTheDefaultsWithoutError) {
  MemoryCredentialStore store;
  store.items[{"Talvane", "secrets:v1"}] = GetParam().text;
  const Secrets secrets = load_or_init_secrets(store);
  EXPECT_FALSE(secrets.vault_key);
  EXPECT_FALSE(secrets.ws_token);
  EXPECT_FALSE(secrets.msg_hmac_key);
  EXPECT_TRUE(secrets.pair_allowlist.empty());
  EXPECT_FALSE(secrets.keychain_error);
}

// A key with bad hex spoils the whole record: in the last two cases the well-formed token "t" is
// dropped as well. keychain_error stays unset because the store itself answered.
INSTANTIATE_TEST_SUITE_P(
    Table, UnusableRecord,
    testing::Values(RecordCase{"empty", ""}, RecordCase{"not_json", "{vault_key"},
                    RecordCase{"array", "[1, 2]"}, RecordCase{"string", "\"text\""},
                    RecordCase{"bad_hex_key", R"({"vault_key": "zz", "ws_token": "t"})"},
                    RecordCase{"odd_hex_key", R"({"msg_hmac_key": "abc", "ws_token": "t"})"}),
    test_support::CaseName());

// Numbers and the empty message key read as none, the null email as empty text and the object as
// an empty list.
TEST(SecretsRecord, WrongMemberTypesFallBackPerMember) {
  MemoryCredentialStore store;
  store.items[{"Talvane", "secrets:v1"}] =
      R"({"vault_key": 5, "ws_token": 7, "email": null, "msg_hmac_key": "", "pair_allowlist": {"a": 1}})";
  const Secrets secrets = load_or_init_secrets(store);
  EXPECT_FALSE(secrets.vault_key);
  EXPECT_FALSE(secrets.ws_token);
  EXPECT_EQ(secrets.email, "");
  EXPECT_FALSE(secrets.msg_hmac_key);
  EXPECT_TRUE(secrets.pair_allowlist.empty());
}

TEST(SecretsRecord, FailingStore) {
  MemoryCredentialStore store;
  save_new_install(store, KEY);
  store.fail_reads = true;
  // A read failure does not throw: the record written above is there, but the result carries the
  // error text and no keys.
  const Secrets secrets = load_or_init_secrets(store);
  EXPECT_EQ(secrets.keychain_error, SECRETS_READ_FAILED);
  EXPECT_FALSE(secrets.vault_key);
  EXPECT_FALSE(secrets.msg_hmac_key);

  store.fail_writes = true;
  try {
    save_new_install(store, KEY);
    FAIL();
  } catch (const SecretsWriteError& error) {
    EXPECT_STREQ(error.what(), SECRETS_WRITE_FAILED);
  }
  EXPECT_THROW(save_secrets(store, KEY, std::nullopt, "", MessageKeyInput{}), SecretsWriteError);
  factory_reset(store);  // ignored
}

TEST(SecretsRecord, FactoryResetRemovesTheRecord) {
  MemoryCredentialStore store;
  factory_reset(store);  // nothing there: still fine
  save_new_install(store, KEY);
  factory_reset(store);
  const Secrets secrets = load_or_init_secrets(store);
  EXPECT_FALSE(secrets.vault_key);
  EXPECT_FALSE(secrets.keychain_error);
}

}  // namespace
}  // namespace corvane
