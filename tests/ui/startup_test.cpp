/*
 * Checks the steps between program start and a usable vault: the comparison of API versions, the
 * error texts and the loading itself. The loading tests write vault files with a writer of their
 * own, call ensure_engine_started() and then look at a copy of the engine's vault. The key decides
 * the outcome: the account's key loads the vault, another key throws, and no key at all loads
 * nothing.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "corvane/vault/vault_document.hpp"
#include "support/case_name.hpp"
#include "support/engine_harness.hpp"
#include "ui/desktop_harness.hpp"
#include "ui_qt/core/hosting/api_version_check.hpp"
#include "ui_qt/core/system/startup_messages.hpp"

namespace {

using corvane::Json;

struct MismatchCase {
  std::string name;
  Json info;
  // Stays nullopt when the versions agree and there is nothing to report.
  std::optional<std::string> expected = std::nullopt;
};

class EngineApiMismatchTest : public testing::TestWithParam<MismatchCase> {};

TEST_P(EngineApiMismatchTest, ReportsOnlyAnotherVersion) {
  EXPECT_EQ(desktop::engine_api_mismatch(GetParam().info), GetParam().expected);
}

// A missing api_version counts as 0 and so as a mismatch, not as agreement, and a missing semver
// or channel is shown as a question mark.
INSTANTIATE_TEST_SUITE_P(
    Table, EngineApiMismatchTest,
    testing::Values(
        MismatchCase{"same", {{"api_version", 1}, {"semver", "1.0.0"}, {"channel", "prod"}}, {}},
        MismatchCase{"newer",
                     {{"api_version", 2}, {"semver", "2.0.0"}, {"channel", "beta"}},
                     "Talvane UI/Engine mismatch: UI expects API 1, engine reports 2 (engine "
                     "2.0.0, beta)."},
        MismatchCase{
            "absent_reads_as_zero", Json::object(),
            "Talvane UI/Engine mismatch: UI expects API 1, engine reports 0 (engine ?, ?)."}),
    test_support::CaseName());

TEST(StartupMessages, KeychainDetailsAreCutTo200Characters) {
  const QString text = desktop::keychain_error_text(QString(300, 'e'));
  const QStringList lines = text.split('\n');
  // An ASSERT, because the lines below are read by index up to 9.
  ASSERT_EQ(lines.size(), 10);
  EXPECT_EQ(lines[0], "Talvane couldn't access the Secret Service.");
  EXPECT_EQ(lines[5], "  1) Allow Secret Service access prompts if shown");
  EXPECT_EQ(desktop::keychain_error_title(), "Talvane Secret Service error");
  EXPECT_EQ(lines[6], "  2) Ensure the 'libsecret' dependency is included in your build");
  // Of the 300 characters passed in, 200 are left; the label before them isn't counted.
  EXPECT_EQ(lines[9], "Details (non-sensitive): " + QString(200, 'e'));
}

// The failure is placed unchanged between two fixed paragraphs.
TEST(StartupMessages, VaultLoadErrorNamesTheFailureAndThatNothingIsOverwritten) {
  EXPECT_EQ(desktop::vault_load_error_text("Failed to decrypt vault: /v/vault.enc"),
            "Talvane couldn't open your local vault.\n\nFailed to decrypt vault: /v/vault.enc\n\n"
            "Talvane will now close to avoid overwriting anything.");
}

// Reads in binary mode so that no byte is translated. A file that can't be opened gives an empty
// string, not an error.
std::string file_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Writes a vault with one entry under `key`, twice, so that the backup holds it too.
void write_vault(const std::filesystem::path& directory, const corvane::SecureBytes& key) {
  const test_support::ManualClock clock;
  corvane::VaultIO writer(corvane::VaultFiles::in(directory), clock, {});
  // Holds entries and nothing else, which lets the loading test see what is added to a sparse
  // document.
  Json document{
      {"entries",
       Json::array({Json{{"domain", "example.com"}, {"username", "ann"}, {"password", "pw"}}})}};
  writer.save_vault(document, key);
  writer.save_vault(document, key);
}

TEST(EnsureEngineStarted, LoadsTheStoredVaultOnceAndBringsItIntoShape) {
  test_support::DesktopHarness harness;
  write_vault(harness.directory.path(), test_support::DesktopHarness::VAULT_KEY);
  harness.host->ensure_engine_started();
  const std::optional<Json> loaded = test_support::vault_copy(harness.engine());
  ASSERT_TRUE(loaded);
  EXPECT_EQ((*loaded)["entries"].size(), 1u);
  // write_vault() passed no collections, so they were filled in on the way to the engine.
  EXPECT_TRUE(loaded->contains("collections"));
  // Emptying the engine makes a second load visible: if the next call loaded again, the vault
  // would be back.
  harness.engine().replace_vault(std::nullopt);
  harness.host->ensure_engine_started();  // later calls do nothing
  EXPECT_FALSE(test_support::vault_copy(harness.engine()));
}

TEST(EnsureEngineStarted, AVaultUnderAnotherKeyStopsWithoutTouchingTheFiles) {
  test_support::DesktopHarness harness;
  // As long as a key needs to be for the writer, but not the account's key, so the file is intact
  // and still can't be opened.
  write_vault(harness.directory.path(), corvane::SecureBytes(32, 0x11));
  const corvane::VaultFiles files = corvane::VaultFiles::in(harness.directory.path());
  const std::string vault_before = file_bytes(files.vault_file);
  const std::string backup_before = file_bytes(files.bak_file());
  EXPECT_THROW(harness.host->ensure_engine_started(), corvane::VaultLoadError);
  EXPECT_EQ(file_bytes(files.vault_file), vault_before);
  // The backup is under the same foreign key, and a failed load mustn't replace or remove it
  // either.
  EXPECT_EQ(file_bytes(files.bak_file()), backup_before);
  EXPECT_FALSE(test_support::vault_copy(harness.engine()));
}

TEST(EnsureEngineStarted, APrefetchedLoadGivesTheSameVaultAndTheSameFailure) {
  test_support::DesktopHarness good;
  write_vault(good.directory.path(), test_support::DesktopHarness::VAULT_KEY);
  good.host->prefetch_vault();
  good.host->ensure_engine_started();
  const std::optional<Json> loaded = test_support::vault_copy(good.engine());
  ASSERT_TRUE(loaded);
  EXPECT_EQ((*loaded)["entries"][0]["username"], "ann");

  // A second harness is needed because ensure_engine_started() does its work only once for a host.
  test_support::DesktopHarness other_key;
  write_vault(other_key.directory.path(), corvane::SecureBytes(32, 0x11));
  // A failed prefetch doesn't throw here; the failure is kept and comes out of
  // ensure_engine_started(), where callers expect it.
  other_key.host->prefetch_vault();
  EXPECT_THROW(other_key.host->ensure_engine_started(), corvane::VaultLoadError);
}

TEST(EnsureEngineStarted, WithoutAVaultKeyLoadsNothing) {
  // Without the set-up there is no vault key. A vault file is present all the same, and the start
  // has to pass it by without the error that a wrong key causes.
  test_support::DesktopHarness harness(/*set_up=*/false);
  write_vault(harness.directory.path(), corvane::SecureBytes(32, 0x11));
  harness.host->ensure_engine_started();
  EXPECT_FALSE(test_support::vault_copy(harness.engine()));
}

}  // namespace
