// The Secret Service form of the credential store against a real service on a private session
// bus (see with_secret_service.sh, which picks the situation each suite runs in).
#include <array>
#include <chrono>
#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include <libsecret/secret.h>

#include <gtest/gtest.h>

#include "corvane/crypto/secrets_record.hpp"
#include "corvane/platform/credential_store_secret_service.hpp"

namespace corvane {
namespace {

using Status = CredentialRead::Status;

// In the stored record this key appears as 5c repeated 32 times, which the pattern further down
// relies on.
const SecureBytes KEY(32, 0x5c);

// Reads the record through a separate program, so the result doesn't rest on the store's own code.
// The string is empty both if the pipe can't be opened and if the tool prints nothing.
std::string run_secret_tool_lookup() {
  std::string output;
  FILE* pipe = ::popen("secret-tool lookup service Talvane account secrets:v1", "r");
  if (pipe == nullptr) return output;
  std::array<char, 512> chunk;
  // A read may return less than a full chunk, so the loop goes on until nothing comes, and only
  // the n bytes just read are appended.
  for (std::size_t n; (n = std::fread(chunk.data(), 1, chunk.size(), pipe)) > 0;) {
    output.append(chunk.data(), n);
  }
  ::pclose(pipe);
  return output;
}

void lock_every_keyring() {
  GError* error = nullptr;
  // Without the flag the collections aren't loaded and the list below would be null.
  SecretService* service =
      secret_service_get_sync(SECRET_SERVICE_LOAD_COLLECTIONS, nullptr, &error);
  ASSERT_NE(service, nullptr) << error->message;
  GList* collections = secret_service_get_collections(service);
  ASSERT_NE(collections, nullptr);
  // The result is the number of collections that were locked, so at least one must have been.
  ASSERT_GE(secret_service_lock_sync(service, collections, nullptr, nullptr, &error), 1);
  g_list_free_full(collections, g_object_unref);
  g_object_unref(service);
}

TEST(SecretServiceUnlocked, MissingItemIsMissingNotAFailure) {
  SecretServiceStore store;
  EXPECT_EQ(store.read("Talvane", "secrets:v1").status, Status::missing);
  // A missing record leaves both the error and the key unset. That is how a new installation is
  // told apart from a keyring that can't be read.
  const Secrets secrets = load_or_init_secrets(store);
  EXPECT_FALSE(secrets.keychain_error);
  EXPECT_FALSE(secrets.vault_key);
  store.remove("Talvane", "secrets:v1");  // nothing there: fine
}

TEST(SecretServiceUnlocked, WriteReplaceReadAndRemove) {
  SecretServiceStore store;
  store.write("Talvane", "secrets:v1", "first");
  // The second write must replace the first, and its last two bytes, one accented letter in UTF-8,
  // must come back unchanged.
  store.write("Talvane", "secrets:v1", "second \xc3\xa9");
  // Shares the service name but not the account, so removing the record must leave it alone.
  store.write("Talvane", "other", "kept apart");
  const CredentialRead read = store.read("Talvane", "secrets:v1");
  ASSERT_EQ(read.status, Status::found);
  EXPECT_EQ(std::string(read.secret.begin(), read.secret.end()), "second \xc3\xa9");
  store.remove("Talvane", "secrets:v1");
  EXPECT_EQ(store.read("Talvane", "secrets:v1").status, Status::missing);
  EXPECT_EQ(store.read("Talvane", "other").status, Status::found);
}

// Every item that carries the record's two attributes, whichever tool stored it.
std::vector<std::string> stored_records() {
  GError* error = nullptr;
  // The table has no free functions, so it only borrows the string literals and releases none of
  // them.
  GHashTable* attributes = g_hash_table_new(g_str_hash, g_str_equal);
  g_hash_table_insert(attributes, const_cast<char*>("service"), const_cast<char*>("Talvane"));
  g_hash_table_insert(attributes, const_cast<char*>("account"), const_cast<char*>("secrets:v1"));
  // The null schema matches items whatever schema they were stored with. SECRET_SEARCH_ALL is
  // needed to see duplicates, as the search otherwise stops at one match, and
  // SECRET_SEARCH_LOAD_SECRETS fetches the contents along with the items.
  GList* items = secret_service_search_sync(
      nullptr, nullptr, attributes,
      static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | SECRET_SEARCH_LOAD_SECRETS), nullptr,
      &error);
  g_hash_table_unref(attributes);
  std::vector<std::string> records;
  for (GList* node = items; node != nullptr; node = node->next) {
    SecretValue* value = secret_item_get_secret(static_cast<SecretItem*>(node->data));
    // An item without a secret is still listed, as an empty string, so the size stays the number
    // of items.
    records.emplace_back(value != nullptr ? secret_value_get_text(value) : "");
    if (value != nullptr) secret_value_unref(value);
  }
  g_list_free_full(items, g_object_unref);
  return records;
}

TEST(SecretServiceUnlocked, AWriteReplacesARecordThatAnotherToolStored) {
  // The tool takes the secret from its standard input, hence a pipe opened for writing.
  FILE* tool = ::popen("secret-tool store --label=Talvane service Talvane account secrets:v1", "w");
  ASSERT_NE(tool, nullptr);
  std::fputs("{\"vault_key\": \"old\"}", tool);
  // pclose ends that input and waits for the tool to exit, so the item has been stored before the
  // search below.
  ASSERT_EQ(::pclose(tool), 0);
  ASSERT_EQ(stored_records().size(), 1u);

  SecretServiceStore store;
  store.write("Talvane", "secrets:v1", "new record");
  // One record and not two: the old item must not remain beside the new one, or another tool might
  // find the outdated secret.
  EXPECT_EQ(stored_records(), std::vector<std::string>{"new record"});
  EXPECT_EQ(run_secret_tool_lookup(), "new record");
  store.remove("Talvane", "secrets:v1");
}

TEST(SecretServiceUnlocked, RecordIsReadByAnyToolThatKnowsServiceAndAccount) {
  SecretServiceStore store;
  save_new_install(store, KEY);
  const CredentialRead read = store.read("Talvane", "secrets:v1");
  ASSERT_EQ(read.status, Status::found);
  const std::string record(read.secret.begin(), read.secret.end());
  EXPECT_EQ(run_secret_tool_lookup(), record);
  // Fixes the order of the keys and the spacing as well as the values. The token is 32 hex digits,
  // or 16 bytes, and the message key 64 digits, or 32 bytes.
  EXPECT_TRUE(std::regex_match(
      record, std::regex(R"(\{"vault_key": "(5c){32}", "ws_token": "[0-9a-f]{32}", "email": "", )"
                         R"("msg_hmac_key": "[0-9a-f]{64}", "pair_allowlist": \[\]\})")))
      << record;
}

TEST(SecretServiceUnlocked, SecretsLifecycle) {
  SecretServiceStore store;
  save_new_install(store, KEY, "me@example.org");
  Secrets secrets = load_or_init_secrets(store);
  EXPECT_EQ(secrets.vault_key, KEY);
  // Passes the loaded values back unchanged, so the allowlist is the only thing that differs.
  save_secrets(store, KEY, secrets.ws_token, secrets.email, *secrets.msg_hmac_key,
               std::vector<Json>{"abcdefghijklmnopabcdefghijklmnop"});
  EXPECT_EQ(load_or_init_secrets(store).pair_allowlist.size(), 1u);
  factory_reset(store);
  secrets = load_or_init_secrets(store);
  // After the reset the store looks like a new installation again, with no key and no error.
  EXPECT_FALSE(secrets.vault_key);
  EXPECT_FALSE(secrets.keychain_error);
}

TEST(SecretServiceLocked, LockedKeyringIsAFailureNeverAMissingRecord) {
  SecretServiceStore store;
  // Has to happen before the lock, so that a record really exists when the read fails.
  save_new_install(store, KEY);
  lock_every_keyring();
  EXPECT_EQ(store.read("Talvane", "secrets:v1").status, Status::failed);
  const Secrets secrets = load_or_init_secrets(store);
  // If this were reported as a missing record, a caller could take it for a new installation and
  // create a fresh key in place of the one the vault needs.
  EXPECT_EQ(secrets.keychain_error, SECRETS_READ_FAILED);
  EXPECT_THROW(save_new_install(store, KEY), SecretsWriteError);
  factory_reset(store);  // ignored
}

TEST(SecretServiceUnavailable, EveryCallFailsAndReadsReportAnError) {
  SecretServiceStore store;
  EXPECT_EQ(store.read("Talvane", "secrets:v1").status, Status::failed);
  EXPECT_EQ(load_or_init_secrets(store).keychain_error, SECRETS_READ_FAILED);
  // Caught by hand because the text of the error is checked too, not just its type.
  try {
    save_new_install(store, KEY);
    FAIL();
  } catch (const SecretsWriteError& error) {
    EXPECT_STREQ(error.what(), SECRETS_WRITE_FAILED);
  }
  EXPECT_THROW(store.remove("Talvane", "secrets:v1"), CredentialStoreError);
  // remove throws here, but the reset must not let that out, since an escaping exception would
  // fail the test.
  factory_reset(store);
}

TEST(SecretServiceUnresponsive, CallsGiveUpAtTheirDeadline) {
  SecretServiceStore store(std::chrono::milliseconds(300));
  // The steady clock isn't affected by changes to the system time, so the measured span can be
  // relied on.
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(store.read("Talvane", "secrets:v1").status, Status::failed);
  EXPECT_THROW(store.write("Talvane", "secrets:v1", "x"), CredentialStoreError);
  EXPECT_THROW(store.remove("Talvane", "secrets:v1"), CredentialStoreError);
  // Bounded: three calls with a 0.3 s deadline each, far from D-Bus's own 25 s.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
}

}  // namespace
}  // namespace corvane
