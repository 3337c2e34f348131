/*
 * Runs the Settings tab's password import on CSV files written for each test and compares the
 * summary shown, the vault file and the toasts with what should have happened. The fixture starts
 * from a vault with two example.com logins; import_file() then picks the CSV in the file dialog
 * and presses a button in the message box, whose text goes back to the test. One test follows a
 * mixed file through a first and a repeated import. The table covers refused files and a cancelled
 * summary, where both the file and the vault in memory must stay as they were.
 */
#include <gtest/gtest.h>

#include <QFileDialog>

#include "corvane/vault/file_ops.hpp"
#include "corvane/vault/vault_document.hpp"
#include "support/case_name.hpp"
#include "ui/desktop_harness.hpp"
#include "ui/onboarding/restore_steps.hpp"
#include "ui_qt/settings/settings_tab.hpp"

namespace {

namespace fs = std::filesystem;
using corvane::Json;
using desktop::MainWindow;
using test_support::answer_box;
using test_support::BoxSeen;
using test_support::ModalAnswers;

const std::string HEADER =
    "Group,Title,Username,Password,URL,Notes,TOTP,Icon,Last Modified,Created\r\n";

class PasswordImportTest : public testing::Test {
 protected:
  // The members are built before this body runs, so the window already exists when the vault is
  // restored, unlike in the fixtures that create their window afterwards.
  PasswordImportTest() {
    test_support::clear_ui_settings();
    Json vault = corvane::new_empty_document(1);
    corvane::upsert_entry(vault, "example.com", "alice", "alice-pw");
    corvane::upsert_entry(vault, "example.com", "bob", "bob-pw");
    harness.host->restore_account(test_support::DesktopHarness::VAULT_KEY, vault);
  }

  // The text is written byte for byte, which keeps the \r\n line ends and the line breaks inside
  // quoted fields as the test spelled them. The file lies in a directory apart from the vault's
  // and is readable by its owner only.
  fs::path write_csv(const std::string& text) const {
    const fs::path file = elsewhere.path() / "passwords.csv";
    corvane::write_file_synced(file, corvane::Bytes(text.begin(), text.end()), 0600);
    return file;
  }

  // Runs the Settings tab's import with `file` chosen in its file dialog, and `answer` pressed
  // in the message box that follows; what the box said.
  BoxSeen import_file(const fs::path& file, const QString& answer) {
    BoxSeen seen;
    {
      // The first step is spelled out as a test for the dialog and an action on it, because the
      // title and the file filter are checked before the file is chosen. The message box comes
      // second, as it depends on the file's contents.
      ModalAnswers answers(
          {{[](QWidget& dialog) { return qobject_cast<QFileDialog*>(&dialog) != nullptr; },
            [&file](QWidget& dialog) {
              EXPECT_EQ(dialog.windowTitle(), "Import passwords");
              EXPECT_EQ(qobject_cast<QFileDialog*>(&dialog)->selectedNameFilter(),
                        "CSV files (*.csv)");
              test_support::choose_file(file).act(dialog);
            }},
           answer_box(seen, answer)});
      window.settings_tab()._import_passwords();
    }
    // Also catches a box that never came: `seen` would still have its empty title.
    EXPECT_EQ(seen.title, "Import passwords");
    return seen;
  }

  QStringList toast_texts() { return test_support::toast_messages(window); }

  test_support::DesktopHarness harness;
  test_support::TempDir elsewhere;
  // Declared after the harness because it is built from the harness's host; being last, it is also
  // destroyed first.
  MainWindow window{*harness.host, harness.notify};
};

TEST_F(PasswordImportTest, ImportsTheNewLoginsOnceAfterSayingWhatItWillDo) {
  // One row for each outcome: alice is saved with the same password, bob with another one, carol
  // and dan are new, and erin has no password and is skipped. Bob's quoted field reads as new,
  // "bob" pw once the doubled marks are undone, and carol's note holds a line break, so her row
  // covers two lines of the file.
  const fs::path file =
      write_csv(HEADER +
                "Root,Example,alice,alice-pw,https://example.com,,,0,,\r\n"
                "Root,Example,bob,\"new, \"\"bob\"\" pw\",https://example.com,,,0,,\r\n"
                "Root/Work,Wiki,carol,carol-pw,https://wiki.example.org/login,\"two\r\nlines\","
                ",0,,\r\n"
                "Root/Work,Mail,dan,dan-pw,https://mail.example.net/,,,0,,\r\n"
                "Root,Nothing,erin,,https://nothing.example.io,,,0,,\r\n");

  const BoxSeen summary = import_file(file, "Import");
  for (const char* line :
       {"New: 2 logins", "Already saved: 1 login",
        "Conflicting: 1 login (saved with another password, which stays)\n    example.com – bob",
        "Skipped: 1 login", "The CSV file holds your passwords in plain text."}) {
    EXPECT_TRUE(summary.text.contains(QString::fromUtf8(line))) << summary.text.toStdString();
  }
  const Json vault = harness.vault_on_disk();
  // The two logins saved before plus carol and dan; bob's conflicting row adds no second entry.
  EXPECT_EQ(vault["entries"].size(), 4u);
  EXPECT_EQ((*corvane::find_account(vault, "example.com", "bob"))["password"], "bob-pw");
  // The row's address is on wiki.example.org, but the login is stored under the registrable domain
  // example.org.
  const Json* carol = corvane::find_account(vault, "example.org", "carol");
  ASSERT_NE(carol, nullptr);
  EXPECT_EQ((*carol)["password"], "carol-pw");
  EXPECT_EQ((*carol)["display_name"], "Wiki");
  // Carol and dan share the group "Root/Work", which makes one collection named after its last
  // part. The rows directly in "Root" make none.
  ASSERT_EQ(vault["collections"].size(), 1u);
  EXPECT_EQ(vault["collections"][0]["name"], "Work");
  EXPECT_TRUE(toast_texts().contains("Imported 2 logins."));

  const corvane::Bytes after_first = corvane::read_file(harness.vault_file());
  const BoxSeen again = import_file(file, "Import");
  // Alice, carol and dan now all match what is saved, which gives the three; bob still conflicts
  // and erin is still skipped.
  EXPECT_TRUE(again.text.startsWith("New: 0 logins\nAlready saved: 3 logins"))
      << again.text.toStdString();
  // Encrypted bytes are compared, not decrypted contents, so an import with nothing new must leave
  // the file itself unchanged.
  EXPECT_EQ(corvane::read_file(harness.vault_file()), after_first);
  EXPECT_TRUE(toast_texts().contains("Imported 0 logins."));
}

// A file that is refused, or an import the user cancels, writes nothing.
struct NothingWrittenCase {
  std::string name;
  std::string text;
  QString answer;   // the button pressed in the message box
  QString message;  // how the message box begins
};

class NothingWrittenTest : public PasswordImportTest,
                           public testing::WithParamInterface<NothingWrittenCase> {};

TEST_P(NothingWrittenTest, LeavesTheVaultAsItWas) {
  const corvane::Bytes before = corvane::read_file(harness.vault_file());
  Json live_before;
  // The live document is copied inside the callback, so that the later comparison has a state of
  // its own to hold against the engine's.
  harness.engine().read_vault([&live_before](const Json* live) { live_before = *live; });
  const BoxSeen seen = import_file(write_csv(GetParam().text), GetParam().answer);
  EXPECT_TRUE(seen.text.startsWith(GetParam().message)) << seen.text.toStdString();
  EXPECT_EQ(corvane::read_file(harness.vault_file()), before);
  harness.engine().read_vault([&live_before](const Json* live) { EXPECT_EQ(*live, live_before); });
  // Rules out even "Imported 0 logins.", which a confirmed import with nothing new does show.
  EXPECT_FALSE(toast_texts().join("\n").contains("Imported"));
}

INSTANTIATE_TEST_SUITE_P(
    Table, NothingWrittenTest,
    testing::Values(
        NothingWrittenCase{"unknown_header", "site,user,password\r\nexample.org,carol,carol-pw\r\n",
                           "OK",
                           "Nothing was imported. Line 1: the header row is not that of a known "
                           "export of passwords."},
        NothingWrittenCase{"row_with_a_field_missing",
                           HEADER + "Root,A,carol,\"two\r\nlines\",https://a.example.org,,,0,,\r\n"
                                    "Root,B,dan,dan-pw,https://b.example.org,,,0,\r\n",
                           "OK",
                           "Nothing was imported. Line 4: the row has 9 fields where the header "
                           "row has 10."},
        NothingWrittenCase{"misplaced_quote",
                           HEADER + "Root,A,carol,carol-pw,https://a.example.org,,,0,,\r\n"
                                    "Root,B,dan,\"dan\"pw,https://b.example.org,,,0,,\r\n",
                           "OK", "Nothing was imported. Line 3: a quotation mark is out of place"},
        NothingWrittenCase{"summary_cancelled",
                           HEADER + "Root,A,carol,carol-pw,https://a.example.org,,,0,,\r\n",
                           "Cancel", "New: 1 login"}),
    test_support::CaseName());

}  // namespace
