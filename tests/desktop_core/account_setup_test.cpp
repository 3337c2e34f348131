// Setting up the account without a window: a new account's phrase and key, and restoring an
// exported vault, where every refusal leaves the device as it was.
#include "ui_qt/core/account/account_setup.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "corvane/crypto/seed.hpp"
#include "corvane/vault/vault_document.hpp"
#include "support/case_name.hpp"
#include "support/desktop_host.hpp"
#include "support/phrases.hpp"

namespace {

using corvane::Json;
using desktop::RestoreOutcome;
using test_support::DesktopHarness;

// Twelve words are separated by eleven single spaces. The key is derived again from the phrase,
// since the phrase is all a user keeps to get back to the vault.
TEST(NewAccountPhrase, IsTwelveWordsThatGiveItsKeyAndIsNewEachTime) {
  const desktop::NewAccountPhrase first = desktop::new_account_phrase();
  const desktop::NewAccountPhrase second = desktop::new_account_phrase();
  EXPECT_EQ(std::count(first.phrase.begin(), first.phrase.end(), ' '), 11);
  EXPECT_EQ(first.vault_key, corvane::mnemonic_to_vault_key(first.phrase));
  EXPECT_EQ(first.vault_key.size(), 32u);
  EXPECT_NE(first.phrase, second.phrase);
}

// `phrase` is what the user types, which need not be the phrase the image was sealed with. `image`
// is a function because the exported document is only built inside the test body.
struct RestoreCase {
  std::string name;
  std::string phrase;
  std::function<corvane::Bytes(const Json& exported)> image;
  bool store_fails;
  RestoreOutcome outcome;
};

class RestoreVaultCopy : public testing::TestWithParam<RestoreCase> {
 protected:
  DesktopHarness harness;
};

// One flag, whether the case restores, drives all the checks. On success the stored record, the
// engine's key and the live vault must all have changed; on any refusal none of them may have.
TEST_P(RestoreVaultCopy, InstallsOnlyAVaultItsPhraseOpens) {
  const RestoreCase& c = GetParam();
  Json exported = corvane::new_empty_document(1);
  corvane::upsert_entry(exported, "restored.example", "ann", "secret");
  // Set only after the harness is built, so its own setup can still write to the store. The copy
  // of the items taken next is the state a refusal must leave.
  harness.store->fail_writes = c.store_fails;
  const auto record_before = harness.store->items;

  const desktop::RestoreResult result =
      desktop::restore_vault_copy(*harness.host, c.image(exported), c.phrase);

  EXPECT_EQ(result.outcome, c.outcome);
  const bool restored = c.outcome == RestoreOutcome::restored;
  EXPECT_EQ(harness.store->items != record_before, restored);
  EXPECT_EQ(harness.engine().secrets()->vault_key == DesktopHarness::VAULT_KEY, !restored);
  harness.engine().read_vault([&](const Json* live) {
    // The engine may pass null when it has no live vault, which counts as not holding the entry.
    const bool holds_restored =
        live != nullptr && corvane::find_entry(*live, "restored.example") != nullptr;
    EXPECT_EQ(holds_restored, restored);
  });
  if (c.outcome == RestoreOutcome::secrets_not_saved) {
    EXPECT_FALSE(result.detail.empty());
  }
}

corvane::Bytes sealed_with(const std::string& phrase, const Json& document) {
  return corvane::_wrap_v2(document, corvane::mnemonic_to_vault_key(phrase));
}

// Seals with the same phrase in every row, so a row that types another valid phrase gets a key
// that cannot open the image.
corvane::Bytes made_with_phrase(const Json& exported) {
  return sealed_with(test_support::PHRASE_12, exported);
}

// The stray spaces must be folded before the key is derived, or the same words would give a
// different key. Four words fail as a phrase before any image matters. A sealed JSON array does
// open with its key, yet it is no vault document and is reported as a wrong phrase.
INSTANTIATE_TEST_SUITE_P(
    Table, RestoreVaultCopy,
    testing::Values(
        RestoreCase{"its_phrase", test_support::PHRASE_12, made_with_phrase, false,
                    RestoreOutcome::restored},
        RestoreCase{"its_phrase_with_stray_spaces",
                    "  legal  winner thank year wave sausage worth useful legal winner thank "
                    "yellow ",
                    made_with_phrase, false, RestoreOutcome::restored},
        RestoreCase{"words_that_are_no_phrase", "legal winner thank year", made_with_phrase, false,
                    RestoreOutcome::invalid_phrase},
        RestoreCase{"another_vaults_phrase", test_support::OTHER_PHRASE_12, made_with_phrase, false,
                    RestoreOutcome::wrong_phrase},
        RestoreCase{"a_file_that_is_no_vault", test_support::PHRASE_12,
                    [](const Json&) {
                      // Too short and without the magic, so this fails as a format error inside;
                      // the caller still sees the same outcome as for a wrong phrase.
                      return corvane::Bytes{'n', 'o', 't', 'e', 's'};
                    },
                    false, RestoreOutcome::wrong_phrase},
        RestoreCase{"a_sealed_document_that_is_no_vault", test_support::PHRASE_12,
                    [](const Json&) { return sealed_with(test_support::PHRASE_12, Json::array()); },
                    false, RestoreOutcome::wrong_phrase},
        RestoreCase{"a_credential_store_that_refuses", test_support::PHRASE_12, made_with_phrase,
                    true, RestoreOutcome::secrets_not_saved}),
    test_support::CaseName());

}  // namespace
