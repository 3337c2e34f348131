// A login for a site that already has one: which entries the vault file holds afterwards, for
// every way a login reaches it from the desktop, and which account each Vault row acts on.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <deque>
#include <optional>
#include <set>

#include "corvane/vault/file_ops.hpp"
#include "corvane/vault/vault_document.hpp"
#include "corvane/vault/vault_format.hpp"
#include "support/case_name.hpp"
#include "ui/desktop_harness.hpp"
#include "ui/modal_answers.hpp"
#include "ui_qt/capture/capture_review_dialog.hpp"
#include "ui_qt/dialogs/add_site_dialog.hpp"
#include "ui_qt/dialogs/edit_entry_dialog.hpp"
#include "ui_qt/dialogs/reveal_credentials_dialog.hpp"
#include "ui_qt/vault/vault_model.hpp"
#include "ui_qt/vault/vault_tab.hpp"

namespace {

using corvane::Json;
using test_support::BoxSeen;
using test_support::child;
using test_support::click;
using test_support::DesktopHarness;
using test_support::ModalAnswers;
using test_support::on;
using test_support::process_events_until;

using Accounts = std::set<std::pair<std::string, std::string>>;  // (username, password)

// The window pointer is null until start_with() runs, so a test calls that first; every helper
// here that reaches for the tab, the list or a review goes through the window.
class AccountsTest : public testing::Test {
 protected:
  // The order counts: the UI settings are cleared and the vault is restored before the window is
  // built, so nothing from an earlier test is picked up, and the reload then fills the list from
  // the given entries.
  void start_with(const Json& entries, bool confirm_captures) {
    test_support::clear_ui_settings();
    Json vault = corvane::new_empty_document(1);
    vault["entries"] = entries;
    // This setting decides what becomes of a captured login: true holds it in a review dialog,
    // false lets it be saved with no dialog. capture() sends the same event for both.
    vault["settings"]["capture_confirm"] = confirm_captures;
    harness.host->restore_account(DesktopHarness::VAULT_KEY, vault);
    window = std::make_unique<desktop::MainWindow>(*harness.host, harness.notify);
    tab()._reload_vault();
  }

  desktop::VaultTab& tab() { return test_support::vault_tab_of(*window); }

  // The example.com logins in the vault file on disk.
  Accounts on_disk() const {
    // The file is read and decrypted anew at each call, so a test sees what was really written
    // rather than what the window holds in memory, and can poll this while a save is under way.
    const Json vault = corvane::_unwrap_any(
        corvane::read_file(harness.directory.path() / "vault.enc"), DesktopHarness::VAULT_KEY);
    // A set makes the comparison independent of the order in which the entries are stored.
    Accounts accounts;
    for (const Json& entry : vault["entries"]) {
      if (entry["domain"] == "example.com") accounts.emplace(entry["username"], entry["password"]);
    }
    return accounts;
  }

  // The answers are in place before the click, because the dialog is modal: it opens, is filled in
  // and is saved while click() is still running.
  void add_site(const QString& username, const QString& password) {
    ModalAnswers answers({on<desktop::AddSiteDialog>([&](desktop::AddSiteDialog& d) {
      child<QLineEdit>(d, "SiteField").setText("example.com");
      child<QLineEdit>(d, "UsernameField").setText(username);
      child<QLineEdit>(d, "PasswordField").setText(password);
      click("Save").act(d);
    })});
    child<QPushButton>(tab(), "AddSiteButton").click();
  }

  // Hands the window the capture event directly, without an engine or browser to send it. Whether
  // a review opens or the login is saved at once depends on the setting made in start_with().
  void capture(const std::string& username, const std::string& password) {
    window->_capture_evt_handler(desktop::EngineEvent(Json{{"evt", "capture"},
                                                           {"status", "review-open"},
                                                           {"domain", "example.com"},
                                                           {"username", username},
                                                           {"password", password},
                                                           {"login_url", ""},
                                                           {"fp_key", "fp"}}));
  }

  // The review's Save; with `asks`, the question to replace a saved password is expected and
  // answered Yes. The question, if any.
  QString review_and_save(const std::string& username, const std::string& password, bool asks) {
    capture(username, password);
    // The review is no modal dialog met by ModalAnswers: the capture leaves it open as a child of
    // the window, where it is looked up.
    auto* dialog = window->findChild<desktop::CaptureReviewDialog*>();
    EXPECT_NE(dialog, nullptr);
    // GoogleTest's ASSERT macros return without a value and so can't be used in a function that
    // returns one; the explicit check keeps the null pointer from being used below.
    if (dialog == nullptr) return {};
    BoxSeen asked;
    // Declared outside the `if` so that the prepared answer lives until the click on Save has
    // returned. It stays empty when no question is expected, and the text returned is then empty
    // as well.
    std::optional<ModalAnswers> answers;
    if (asks)
      answers.emplace(std::deque<ModalAnswers::Step>{test_support::answer_box(asked, "Yes")});
    click("Save").act(*dialog);
    return asked.text;
  }

  // Looks through the model the list view itself shows, so the index is one the click handler can
  // take. The user name alone is compared, which is enough while each name occurs once. With no
  // match the test is marked failed and an invalid index comes back.
  QModelIndex row_of(const QString& username) {
    const QAbstractItemModel& rows = *test_support::vault_list_of(*window).model();
    for (int row = 0; row < rows.rowCount(); ++row) {
      const QModelIndex index = rows.index(row, 0);
      if (index.data(desktop::VaultModel::ROLE_USERNAME).toString() == username) return index;
    }
    ADD_FAILURE() << "no row for " << username.toStdString();
    return {};
  }

  DesktopHarness harness;
  std::unique_ptr<desktop::MainWindow> window;
};

// Both save ways start from a capture; they differ only in whether the user goes through the
// review.
enum class Way { add_site, review_save, background_save };

struct SecondLoginCase {
  std::string name;
  Way way;
  std::string existing_user;  // the site's one saved login, password "old-pw"
  std::string username;       // the login that arrives, password "new-pw"
  // All example.com logins expected in the file, so an entry that should have gone, or one too
  // many under another name or password, fails the comparison.
  Accounts expected;
};

class SecondLoginTest : public AccountsTest, public testing::WithParamInterface<SecondLoginCase> {};

TEST_P(SecondLoginTest, UpdatesOnlyItsOwnAccount) {
  const SecondLoginCase& c = GetParam();
  start_with(Json::array({Json{{"id", "e1"},
                               {"domain", "example.com"},
                               {"username", c.existing_user},
                               {"password", "old-pw"},
                               {"display_name", "example.com"},
                               {"collections", Json::array()}}}),
             c.way == Way::review_save);
  // Each way delivers the same login, so the expected accounts depend on the user names and not on
  // the route.
  switch (c.way) {
    case Way::add_site:
      add_site(QString::fromStdString(c.username), "new-pw");
      break;
    case Way::review_save: {
      // The saved password goes either way when the login takes over its account, or the
      // entry that had no user name yet: the review asks first.
      const bool replaces = c.existing_user == c.username || c.existing_user.empty();
      const QString asked = review_and_save(c.username, "new-pw", replaces);
      // With "alice" saved and "alice" arriving, the question names alice; with an empty saved
      // name and "bob" arriving, it names bob, the login that takes the entry over. With "alice"
      // saved and "bob" arriving nothing is replaced, so no text is expected.
      EXPECT_EQ(asked, replaces ? QStringLiteral("Replace saved password for %1 on example.com?")
                                      .arg(QString::fromStdString(c.username))
                                : QString());
      break;
    }
    case Way::background_save:
      capture(c.username, "new-pw");
      break;
  }
  // The save may finish after the call that set it off, so events are processed until the file
  // differs from its starting state. That works for every case because no expected set equals the
  // starting one; a case that should change nothing would time out here.
  ASSERT_TRUE(process_events_until([&] {
    return on_disk() != Accounts{{c.existing_user, "old-pw"}};
  }));
  EXPECT_EQ(on_disk(), c.expected);
}

// Crosses the three ways with three situations, nine cases in all. For the name "bob" on alice's
// site both logins remain, while an entry with an empty user name is taken over: it leaves no
// second entry with "old-pw" behind.
std::vector<SecondLoginCase> second_login_cases() {
  std::vector<SecondLoginCase> cases;
  for (const auto& [way, way_name] :
       {std::pair{Way::add_site, "add_site"}, std::pair{Way::review_save, "review_save"},
        std::pair{Way::background_save, "background_save"}}) {
    const std::string prefix = std::string(way_name) + "_";
    cases.push_back({prefix + "same_user", way, "alice", "alice", {{"alice", "new-pw"}}});
    cases.push_back(
        {prefix + "other_user", way, "alice", "bob", {{"alice", "old-pw"}, {"bob", "new-pw"}}});
    cases.push_back({prefix + "entry_without_user", way, "", "bob", {{"bob", "new-pw"}}});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Table, SecondLoginTest, testing::ValuesIn(second_login_cases()),
                         test_support::CaseName());

// Two rows of one site are two accounts: each reveals and edits its own.
TEST_F(AccountsTest, EachRowRevealsAndEditsItsOwnAccount) {
  start_with(Json::array({Json{{"domain", "example.com"},
                               {"username", "ann"},
                               {"password", "ann-pw"},
                               {"display_name", "Ann's"}},
                          Json{{"domain", "example.com"},
                               {"username", "bob"},
                               {"password", "bob-pw"},
                               {"display_name", "Bob's"}}}),
             false);
  // The braces hold C strings; declaring the loop variable as QString converts each one, which
  // `user + "-new"` below needs.
  for (const QString user : {"ann", "bob"}) {
    QString shown_user;
    QString shown_password;
    QString edited_user;
    QString current_password;
    {
      // The steps stand in the order in which the dialogs will open: reveal first, then edit. The
      // block ends the answers' life before the values are checked.
      ModalAnswers answers(
          {on<desktop::RevealCredentialsDialog>([&](desktop::RevealCredentialsDialog& d) {
             shown_user = child<QLineEdit>(d, "UsernameField").text();
             shown_password = child<QLineEdit>(d, "PasswordField").text();
             d.close();
           }),
           on<desktop::EditEntryDialog>([&](desktop::EditEntryDialog& d) {
             edited_user = child<QLineEdit>(d, "UsernameField").text();
             current_password = child<QLineEdit>(d, "CurrentPasswordField").text();
             child<QLineEdit>(d, "NewPasswordField").setText(user + "-new");
             child<QLineEdit>(d, "RepeatPasswordField").setText(user + "-new");
             click("Save").act(d);
           })});
      child<QPushButton>(tab(), "ShowPasswordButton").click();
      // The row is looked up again for each click, since saving an edit refills the list and a
      // QModelIndex must not be kept across such a change.
      tab()._on_vault_row_clicked(row_of(user));
      // An armed mode serves one click, so the edit needs its own button press after the reveal.
      child<QPushButton>(tab(), "EditButton").click();
      tab()._on_vault_row_clicked(row_of(user));
    }
    EXPECT_EQ(shown_user, user);
    EXPECT_EQ(shown_password, user + "-pw");
    EXPECT_EQ(edited_user, user);
    EXPECT_EQ(current_password, user + "-pw");
  }
  // Checked after both rounds, so bob's edit must also have left ann's new password alone. The
  // extra parentheses keep the preprocessor from taking the commas within the braces as separators
  // of macro arguments.
  EXPECT_EQ(on_disk(), (Accounts{{"ann", "ann-new"}, {"bob", "bob-new"}}));
}

}  // namespace
