/*
 * Plays a user through first-run onboarding and checks what is left in the secret store, the data
 * folder and the engine. The gate blocks in modal dialogs, so each test first queues its answers
 * in a `ModalAnswers`, then calls the gate, and the answers run from the dialogs' own event loops.
 * The queue lives in an inner block whose end checks that each expected dialog opened. Keys are
 * derived again from the words shown or typed, so stored keys and vault files are checked against
 * the phrase itself.
 */
#include "ui_qt/onboarding/onboarding_gate.hpp"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>

#include "corvane/crypto/seed.hpp"
#include "corvane/vault/file_ops.hpp"
#include "corvane/vault/vault_document.hpp"
#include "corvane/vault/vault_format.hpp"
#include "support/phrases.hpp"
#include "ui/desktop_harness.hpp"
#include "ui/onboarding/handout_words.hpp"
#include "ui/onboarding/restore_steps.hpp"
#include "ui_qt/onboarding/onboard_dialog.hpp"
#include "ui_qt/onboarding/seed_dialog.hpp"
#include "ui_qt/onboarding/seed_handout_dialog.hpp"

namespace {

namespace fs = std::filesystem;
using corvane::Json;
using desktop::MainWindow;
using test_support::answer_box;
using test_support::BoxSeen;
using test_support::child;
using test_support::click;
using test_support::handout_word_labels;
using test_support::ModalAnswers;

// A step that reads the handed-out words, ticks the acknowledgement and continues.
ModalAnswers::Step write_down_and_continue(std::string& phrase) {
  // Copies the words while the handout is open and joins them with single spaces, the form in
  // which the tests pass a phrase to `mnemonic_to_vault_key`. The caller's string is written
  // through a reference when the dialog appears, so it must outlive the queued step.
  return test_support::on<desktop::SeedHandoutDialog>(
      [&phrase](desktop::SeedHandoutDialog& handout) {
        QStringList words;
        for (const QLabel* label : handout_word_labels(handout)) words << label->text();
        phrase = words.join(' ').toStdString();
        child<QCheckBox>(handout, "SeedAck").setChecked(true);
        child<QPushButton>(handout, "SeedContinue").click();
      });
}

class OnboardingGateTest : public testing::Test {
 protected:
  OnboardingGateTest() { test_support::clear_ui_settings(); }

  fs::path data() const { return harness.directory.path(); }

  // Matches the start of the name only, so one prefix finds a set-aside vault and its ".bak"
  // alike. The data folder must exist, or the iterator throws.
  std::vector<fs::path> files_starting_with(const std::string& prefix) const {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(data())) {
      if (entry.path().filename().string().starts_with(prefix)) found.push_back(entry.path());
    }
    return found;
  }

  // Starts without the account that the default harness has, so the gate has something to ask. It
  // is declared before the window, which uses its host and must be destroyed first.
  test_support::DesktopHarness harness{/*set_up=*/false};
  MainWindow window{*harness.host, harness.notify};
};

TEST(OnboardingGate, ADeviceWithAVaultKeyGoesStraightOn) {
  test_support::DesktopHarness harness;
  MainWindow window(*harness.host, harness.notify);
  // With no steps queued, a dialog that stays open is reported as a failure and closed instead of
  // blocking the test forever.
  const ModalAnswers none({});
  EXPECT_TRUE(desktop::_run_onboarding_if_needed(*harness.host, window));
}

TEST_F(OnboardingGateTest, CreateAccountStoresTheKeyOfTheShownWordsAndStartsAnEmptyVault) {
  std::string phrase;
  bool went_on = false;
  {
    ModalAnswers answers({click("Create account"), write_down_and_continue(phrase)});
    went_on = desktop::_run_onboarding_if_needed(*harness.host, window);
  }
  ASSERT_TRUE(went_on);
  // The words on screen must form a valid phrase, or the user could not restore from what was
  // written down.
  ASSERT_NO_THROW(corvane::normalize_and_check(phrase));
  // One key derived from the shown words must match in three places: the secret store, the running
  // engine and the new vault file, which opens only with the right key.
  const corvane::SecureBytes key = corvane::mnemonic_to_vault_key(phrase);
  EXPECT_EQ(corvane::load_or_init_secrets(*harness.store).vault_key, key);
  EXPECT_EQ(harness.engine().secrets()->vault_key, key);
  const Json vault = corvane::_unwrap_any(corvane::read_file(data() / "vault.enc"), key);
  EXPECT_EQ(vault["entries"], Json::array());
  EXPECT_EQ(vault["collections"], Json::array());
  EXPECT_TRUE(files_starting_with("vault.enc.unopened").empty());
}

// Ways out of onboarding that store nothing.
struct LeaveCase {
  // Becomes part of the test's name, where GoogleTest allows only letters, digits and underscores.
  std::string name;
  std::deque<ModalAnswers::Step> steps;
};

class LeaveOnboardingTest : public OnboardingGateTest,
                            public testing::WithParamInterface<LeaveCase> {};

TEST_P(LeaveOnboardingTest, StoresNothingAndQuits) {
  {
    // Works on a copy of the steps: the parameter is const, while the queue is emptied as dialogs
    // are answered.
    ModalAnswers answers(GetParam().steps);
    EXPECT_FALSE(desktop::_run_onboarding_if_needed(*harness.host, window));
  }
  // Leaving must have no effect anywhere: no stored secret, no file in the data folder and no key
  // in the engine.
  EXPECT_TRUE(harness.store->items.empty());
  EXPECT_TRUE(fs::is_empty(data()));
  EXPECT_FALSE(harness.engine().secrets()->vault_key);
}

// The handout is left in two ways, by its Cancel button and by closing the window, since a dialog
// can handle these separately.
INSTANTIATE_TEST_SUITE_P(
    Table, LeaveOnboardingTest,
    testing::Values(LeaveCase{"onboarding_cancelled", {click("Cancel")}},
                    LeaveCase{"handout_cancelled", {click("Create account"), click("Cancel")}},
                    LeaveCase{"handout_closed",
                              {click("Create account"),
                               test_support::on<desktop::SeedHandoutDialog>(
                                   [](desktop::SeedHandoutDialog& d) { d.close(); })}}),
    [](const testing::TestParamInfo<LeaveCase>& row) { return row.param.name; });

TEST_F(OnboardingGateTest, EachNewAccountGetsAFreshPhrase) {
  std::string first;
  std::string second;
  // Rejecting the handout stores nothing, so the second round meets the same first-run dialog. The
  // first and twelfth words are compared in place of the whole phrase.
  for (std::string* phrase : {&first, &second}) {
    ModalAnswers answers(
        {click("Create account"), test_support::on<desktop::SeedHandoutDialog>(
                                      [phrase](desktop::SeedHandoutDialog& handout) {
                                        const QList<QLabel*> words = handout_word_labels(handout);
                                        *phrase = words[0]->text().toStdString() +
                                                  words[11]->text().toStdString();
                                        handout.reject();
                                      })});
    EXPECT_FALSE(desktop::_run_onboarding_if_needed(*harness.host, window));
  }
  EXPECT_NE(first, second);
}

TEST_F(OnboardingGateTest, AVaultTheNewKeyCannotOpenIsKeptAsideAndReported) {
  Json old_vault = corvane::new_empty_document(1);
  corvane::upsert_entry(old_vault, "example.com", "ann", "only-copy");
  // A fixed key unrelated to any phrase, so the key of the new account cannot open these files.
  const corvane::SecureBytes old_key(32, 0x33);
  fs::create_directories(data());
  corvane::write_file_synced(data() / "vault.enc", corvane::_wrap_v2(old_vault, old_key), 0600);
  corvane::write_file_synced(data() / "vault.enc.bak", corvane::_wrap_v2(old_vault, old_key), 0600);
  // The raw bytes are kept to show later that the old vault was moved unchanged, not rewritten.
  const corvane::Bytes before = corvane::read_file(data() / "vault.enc");

  std::string phrase;
  BoxSeen told;
  {
    ModalAnswers answers(
        {click("Create account"), write_down_and_continue(phrase), answer_box(told)});
    ASSERT_TRUE(desktop::_run_onboarding_if_needed(*harness.host, window));
  }
  const std::vector<fs::path> kept = files_starting_with("vault.enc.unopened-");
  ASSERT_EQ(kept.size(), 2u);  // the vault file and its backup
  // Directory order is unspecified, so the backup may come first. If `kept[0]` ends in ".bak", the
  // vault is `kept[1]`; otherwise it is `kept[0]`.
  const fs::path& moved = kept[0].extension() == ".bak" ? kept[1] : kept[0];
  EXPECT_EQ(corvane::read_file(moved), before);
  // The backup keeps the moved vault's full new name plus ".bak", so the two still belong
  // together.
  EXPECT_TRUE(fs::exists(moved.string() + ".bak"));
  EXPECT_EQ(told.icon, QMessageBox::Information);
  // The user must be told the exact path, as the old entries now exist only under that name.
  EXPECT_TRUE(told.text.contains(QString::fromStdString(moved.string())))
      << told.text.toStdString();
  EXPECT_TRUE(told.text.contains("Settings → Import vault.enc"));
  // The new account's vault took the free name.
  const Json fresh = corvane::_unwrap_any(corvane::read_file(data() / "vault.enc"),
                                          corvane::mnemonic_to_vault_key(phrase));
  EXPECT_EQ(fresh["entries"], Json::array());
}

TEST_F(OnboardingGateTest, SecretsThatCannotBeStoredEndTheStart) {
  // Makes the store refuse the new key after the user has already gone through the handout.
  harness.store->fail_writes = true;
  std::string phrase;
  BoxSeen told;
  {
    ModalAnswers answers(
        {click("Create account"), write_down_and_continue(phrase), answer_box(told)});
    EXPECT_FALSE(desktop::_run_onboarding_if_needed(*harness.host, window));
  }
  EXPECT_EQ(told.title, "Talvane");
  EXPECT_EQ(told.text, "Failed to save secrets: Secret Service access failed (write).");
  // No vault may be left behind under a key that was never stored, since the next start could not
  // open it.
  EXPECT_FALSE(fs::exists(data() / "vault.enc"));
}

TEST_F(OnboardingGateTest, ImportFinishesOnboardingWithTheRestoredVault) {
  const std::string& phrase = test_support::PHRASE_12;
  Json exported = corvane::new_empty_document(1);
  corvane::upsert_entry(exported, "example.com", "ann", "first-secret");
  // The backup lies outside the data folder, so finding `vault.enc` there afterwards proves that
  // the import put it there.
  const test_support::TempDir elsewhere;
  const fs::path backup = elsewhere.path() / "vault.enc";
  corvane::write_file_synced(
      backup, corvane::_wrap_v2(exported, corvane::mnemonic_to_vault_key(phrase)), 0600);

  {
    // The cancelled file choice leads back to the first dialog, which is why Import and Yes are
    // queued twice. The second round picks the file and types the phrase whose key wrapped it.
    ModalAnswers answers({
        click("Import existing vault.enc"),
        click("Yes"),
        test_support::cancel_file_choice(),  // no file chosen: onboarding stays
        click("Import existing vault.enc"),
        click("Yes"),
        test_support::choose_file(backup),
        test_support::type_phrase(QString::fromStdString(phrase)),
    });
    ASSERT_TRUE(desktop::_run_onboarding_if_needed(*harness.host, window));
  }
  const corvane::SecureBytes key = corvane::mnemonic_to_vault_key(phrase);
  EXPECT_EQ(corvane::load_or_init_secrets(*harness.store).vault_key, key);
  const Json vault = corvane::_unwrap_any(corvane::read_file(data() / "vault.enc"), key);
  // The entry's password comes back from the exported file, so the vault was restored and not
  // replaced by an empty one.
  EXPECT_EQ(vault["entries"][0]["password"], "first-secret");
}

}  // namespace
