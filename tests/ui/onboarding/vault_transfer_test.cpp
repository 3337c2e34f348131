/*
 * Runs the restore and export of an encrypted vault file through a main window, with its modal
 * dialogs answered by queued steps. The fixture puts one vault on this device and a second,
 * encrypted under the key derived from PHRASE, in a separate folder. A restore asks for
 * confirmation, then a file, then the phrase, and the tests check the secrets store, the data
 * folder and the running engine afterwards. Steps are queued before a flow is called because the
 * call returns only when its dialogs are done.
 */
#include "ui_qt/onboarding/vault_transfer.hpp"

#include <gtest/gtest.h>

#include <QFileDialog>
#include <QPlainTextEdit>

#include "corvane/crypto/seed.hpp"
#include "corvane/vault/file_ops.hpp"
#include "corvane/vault/vault_document.hpp"
#include "corvane/vault/vault_format.hpp"
#include "support/case_name.hpp"
#include "support/phrases.hpp"
#include "ui/desktop_harness.hpp"
#include "ui/onboarding/restore_steps.hpp"
#include "ui_qt/app/toast_manager.hpp"
#include "ui_qt/onboarding/seed_dialog.hpp"

namespace {

namespace fs = std::filesystem;
using corvane::Json;
using desktop::MainWindow;
using test_support::answer_box;
using test_support::BoxSeen;
using test_support::cancel_file_choice;
using test_support::choose_file;
using test_support::click;
using test_support::ModalAnswers;
using test_support::type_phrase;

const std::string& PHRASE = test_support::PHRASE_12;
const std::string& OTHER_PHRASE = test_support::OTHER_PHRASE_12;

// Every file of a folder with its bytes, to show that a refused restore changed nothing; the
// copy a restore keeps of the vault it would replace is left out.
std::map<std::string, corvane::Bytes> folder_contents(const fs::path& folder) {
  std::map<std::string, corvane::Bytes> contents;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    // Directories are skipped as well, so the ones that break_folder creates to force a failure do
    // not count as a change.
    if (!entry.is_regular_file() || name.starts_with("vault.enc.replaced-")) continue;
    contents[name] = corvane::read_file(entry.path());
  }
  return contents;
}

bool holds_a_replaced_copy(const fs::path& folder) {
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().filename().string().starts_with("vault.enc.replaced-")) return true;
  }
  return false;
}

class VaultTransferTest : public testing::Test {
 protected:
  // Members are built before this body runs, so the window already exists when the account is
  // installed on the host.
  VaultTransferTest() {
    test_support::clear_ui_settings();
    Json here = corvane::new_empty_document(1);
    corvane::upsert_entry(here, "here.example", "local", "local-secret");
    harness.host->restore_account(test_support::DesktopHarness::VAULT_KEY,
                                  here);  // this device's own vault on disk
    // The two vaults share no entry: here.example exists only on this device and the other two
    // only in the backup, so looking up one entry tells which vault is in place.
    corvane::Json exported = corvane::new_empty_document(2);
    corvane::upsert_entry(exported, "example.com", "ann", "first-secret");
    corvane::upsert_entry(exported, "example.org", "bob", "second-secret");
    backup_file = elsewhere.path() / "backup.enc";
    // Written under the key of PHRASE, not the harness's VAULT_KEY, so a restore has to replace
    // this device's key along with its vault.
    corvane::write_file_synced(
        backup_file, corvane::_wrap_v2(exported, corvane::mnemonic_to_vault_key(PHRASE)), 0600);
    not_a_vault = elsewhere.path() / "notes.enc";
    const std::string text = "just some notes";
    corvane::write_file_synced(not_a_vault, corvane::Bytes(text.begin(), text.end()), 0600);
  }

  fs::path vault_file() const { return harness.directory.path() / "vault.enc"; }

  QStringList toast_texts() { return test_support::toast_messages(window); }

  test_support::DesktopHarness harness;
  test_support::TempDir elsewhere;
  fs::path backup_file;
  fs::path not_a_vault;
  // Declared after the harness because it is built from parts of it: it has to be created after
  // them and destroyed before them.
  MainWindow window{*harness.host, harness.notify};
};

TEST_F(VaultTransferTest, RestoreInstallsTheKeyAndTheVaultAndKeepsTheReplacedFile) {
  const corvane::Bytes replaced = corvane::read_file(vault_file());
  bool restored = false;
  {
    // The phrase is typed with a double blank and line breaks and must still lead to the key of
    // PHRASE, so it has to be normalised first.
    ModalAnswers answers({click("Yes"), choose_file(backup_file),
                          type_phrase("legal winner  thank year\nwave sausage worth useful\n"
                                      "legal winner thank yellow")});
    restored = window._import_vault_enc_flow(&window);
  }
  ASSERT_TRUE(restored);

  const corvane::SecureBytes key = corvane::mnemonic_to_vault_key(PHRASE);
  // The key is checked both in the record read back from the store and in the secrets the running
  // engine holds, since updating only one would leave them at odds.
  const corvane::Secrets stored = corvane::load_or_init_secrets(*harness.store);
  EXPECT_EQ(stored.vault_key, key);
  EXPECT_TRUE(stored.pair_allowlist.empty());
  EXPECT_EQ(harness.engine().secrets()->vault_key, key);

  // Opening the file from disk with the phrase's key shows that the vault was written under that
  // key and not under the one it replaces.
  const Json on_disk = corvane::_unwrap_any(corvane::read_file(vault_file()), key);
  ASSERT_EQ(on_disk["entries"].size(), 2u);
  EXPECT_EQ(on_disk["entries"][0]["username"], "ann");
  EXPECT_EQ(on_disk["entries"][1]["password"], "second-secret");
  harness.engine().read_vault([&](const Json* live) {
    ASSERT_NE(live, nullptr);
    EXPECT_EQ((*live)["entries"], on_disk["entries"]);
  });

  // Exactly one copy is expected, and it holds the old file byte for byte, so the former vault can
  // still be opened with its former key.
  int kept = 0;
  for (const auto& entry : fs::directory_iterator(harness.directory.path())) {
    if (!entry.path().filename().string().starts_with("vault.enc.replaced-")) continue;
    ++kept;
    EXPECT_EQ(corvane::read_file(entry.path()), replaced);
  }
  EXPECT_EQ(kept, 1);
  EXPECT_TRUE(toast_texts().contains("Vault imported on this device."));
}

// A restore stopped or refused at each step: what the user is told, and that neither the
// secrets record nor the data folder changed.
struct RefusalCase {
  std::string name;
  // Given the exported vault, a file that is no vault, and where to record the message box.
  std::function<std::deque<ModalAnswers::Step>(const fs::path&, const fs::path&, BoxSeen&)> steps;
  QString message = {};  // how the message begins; empty: stopped without a message
  bool store_fails = false;
  // Makes a step after the phrase fail in the data folder; the restore then got as far as
  // keeping a copy of the vault it would replace.
  std::function<void(const fs::path& data)> break_folder = {};
};

class RestoreRefusalTest : public VaultTransferTest,
                           public testing::WithParamInterface<RefusalCase> {};

TEST_P(RestoreRefusalTest, ChangesNothing) {
  const RefusalCase& c = GetParam();
  // Both snapshots are taken before the failures are set up, so they show the untouched state.
  const auto record_before = harness.store->items;
  const auto folder_before = folder_contents(harness.directory.path());
  harness.store->fail_writes = c.store_fails;
  if (c.break_folder) c.break_folder(harness.directory.path());
  BoxSeen seen;
  // Starts as true so that the check below passes only if the flow really returned false.
  bool restored = true;
  {
    ModalAnswers answers(c.steps(backup_file, not_a_vault, seen));
    restored = window._import_encrypted();
  }
  EXPECT_FALSE(restored);
  EXPECT_TRUE(c.message.isEmpty() ? seen.text.isEmpty() : seen.text.startsWith(c.message))
      << seen.text.toStdString();
  if (!c.message.isEmpty()) {
    EXPECT_EQ(seen.title, "Talvane");
  }
  // For restored_vault_cannot_be_saved this checks the rollback: the new record had already been
  // stored when saving the vault failed.
  EXPECT_EQ(harness.store->items, record_before);
  EXPECT_EQ(folder_contents(harness.directory.path()), folder_before);
  // A kept copy is expected in just the three rows that fail after the phrase has opened the
  // backup: one sets store_fails and two set break_folder. Rows stopped earlier, such as a wrong
  // phrase, must leave no copy.
  EXPECT_EQ(holds_a_replaced_copy(harness.directory.path()), c.store_fails || c.break_folder);
  EXPECT_EQ(harness.engine().secrets()->vault_key, test_support::DesktopHarness::VAULT_KEY);
  harness.engine().read_vault([](const Json* live) {
    ASSERT_NE(live, nullptr);
    EXPECT_NE(corvane::find_entry(*live, "here.example"), nullptr);  // this device's own
  });
}

using Steps = std::deque<ModalAnswers::Step>;
const QString NOT_UNLOCKED = QStringLiteral("Backup password does not unlock this file.");

INSTANTIATE_TEST_SUITE_P(
    Table, RestoreRefusalTest,
    testing::Values(
        RefusalCase{"question_declined",
                    [](const fs::path&, const fs::path&, BoxSeen&) { return Steps{click("No")}; }},
        RefusalCase{"file_choice_cancelled",
                    [](const fs::path&, const fs::path&, BoxSeen&) {
                      // No step for a message box: backing out of the question or the file choice
                      // ends the flow silently, unlike cancelling the phrase.
                      return Steps{click("Yes"), cancel_file_choice()};
                    }},
        RefusalCase{
            "phrase_dialog_cancelled",
            []([[maybe_unused]] const fs::path& backup, [[maybe_unused]] const fs::path& notes,
               BoxSeen& seen) {
              return Steps{click("Yes"), choose_file(backup), click("Cancel"), answer_box(seen)};
            },
            "Backup/add-device password is required."},
        RefusalCase{"valid_phrase_of_another_vault",
                    []([[maybe_unused]] const fs::path& backup,
                       [[maybe_unused]] const fs::path& notes, BoxSeen& seen) {
                      // The phrase is valid in itself, so the phrase dialog accepts it and the
                      // refusal comes only when its key fails to open the backup.
                      return Steps{click("Yes"), choose_file(backup),
                                   type_phrase(QString::fromStdString(OTHER_PHRASE)),
                                   answer_box(seen)};
                    },
                    NOT_UNLOCKED},
        RefusalCase{"file_that_is_not_a_vault",
                    []([[maybe_unused]] const fs::path& backup,
                       [[maybe_unused]] const fs::path& notes, BoxSeen& seen) {
                      return Steps{click("Yes"), choose_file(notes),
                                   type_phrase(QString::fromStdString(PHRASE)), answer_box(seen)};
                    },
                    NOT_UNLOCKED},
        RefusalCase{"secrets_cannot_be_written",
                    []([[maybe_unused]] const fs::path& backup,
                       [[maybe_unused]] const fs::path& notes, BoxSeen& seen) {
                      return Steps{click("Yes"), choose_file(backup),
                                   type_phrase(QString::fromStdString(PHRASE)), answer_box(seen)};
                    },
                    "Failed saving local secrets:\nSecret Service access failed (write).", true},
        // Checked before the secrets record is stored: nothing changes.
        RefusalCase{
            "vault_folder_cannot_be_written",
            []([[maybe_unused]] const fs::path& backup, [[maybe_unused]] const fs::path& notes,
               BoxSeen& seen) {
              // The answers are those of a successful restore. The failure comes from a directory
              // that already occupies the name .talvane-write-check in the data folder, where a
              // file of that name then cannot be created.
              return Steps{click("Yes"), choose_file(backup),
                           type_phrase(QString::fromStdString(PHRASE)), answer_box(seen)};
            },
            "Import completed but failed to finalize:\nThe vault folder cannot be written", false,
            [](const fs::path& data) { fs::create_directory(data / ".talvane-write-check"); }},
        // Fails after the new record is stored: the old record, key and vault are put back.
        RefusalCase{"restored_vault_cannot_be_saved",
                    []([[maybe_unused]] const fs::path& backup,
                       [[maybe_unused]] const fs::path& notes, BoxSeen& seen) {
                      // Here a directory occupies vault.enc.tmp, so no file can be written under
                      // that name. Only the fixed first line of the message is compared.
                      return Steps{click("Yes"), choose_file(backup),
                                   type_phrase(QString::fromStdString(PHRASE)), answer_box(seen)};
                    },
                    "Import completed but failed to finalize:\n", false,
                    [](const fs::path& data) { fs::create_directory(data / "vault.enc.tmp"); }}),
    test_support::CaseName());

// Export names: ".enc" is added unless the name already ends in it, in any letter case.
struct ExportCase {
  std::string name;
  std::string chosen;
  std::string written;
};

class ExportTest : public VaultTransferTest, public testing::WithParamInterface<ExportCase> {};

TEST_P(ExportTest, CopiesTheVaultFileUnderTheChosenName) {
  const fs::path chosen = elsewhere.path() / GetParam().chosen;
  {
    // Title and filter can be checked only while the dialog is open, so this step is written by
    // hand and then borrows the action of choose_file to enter the name.
    ModalAnswers answers({[&](QWidget& dialog) {
      auto* files = qobject_cast<QFileDialog*>(&dialog);
      ASSERT_NE(files, nullptr);
      EXPECT_EQ(files->windowTitle(), "Export encrypted copy");
      EXPECT_EQ(files->selectedNameFilter(), "Encrypted vault (*.enc)");
      choose_file(chosen).act(dialog);
    }});
    window._export_vault_enc();
  }
  // The copy has the same bytes as the vault file, so it stays encrypted under this device's key.
  EXPECT_EQ(corvane::read_file(elsewhere.path() / GetParam().written),
            corvane::read_file(vault_file()));
  EXPECT_TRUE(toast_texts().contains("Exported encrypted vault."));
}

// A different extension is extended, not replaced: copy.txt becomes copy.txt.enc rather than
// copy.enc.
INSTANTIATE_TEST_SUITE_P(Table, ExportTest,
                         testing::Values(ExportCase{"no_extension", "mine", "mine.enc"},
                                         ExportCase{"upper_case_enc", "copy.ENC", "copy.ENC"},
                                         ExportCase{"other_extension", "copy.txt", "copy.txt.enc"}),
                         test_support::CaseName());

TEST_F(VaultTransferTest, ExportWithoutAVaultFileSaysItFailed) {
  fs::remove(vault_file());
  {
    ModalAnswers answers({choose_file(elsewhere.path() / "copy")});
    window._export_encrypted();
  }
  EXPECT_TRUE(toast_texts().contains("Export failed: there is no vault file to export yet"));
  // The name typed was copy, so copy.enc is where a file would have appeared; a failed export must
  // not leave one behind.
  EXPECT_FALSE(fs::exists(elsewhere.path() / "copy.enc"));
}

}  // namespace
