/*
 * Drives the Vault tab through its buttons, keys, row clicks and some direct calls, and checks the
 * effect in the list, the toasts, the started commands and the vault file read back from disk. The
 * fixture restores a vault of three logins on two sites and only then builds the window and loads
 * the list. Dialogs are modal, so a test sets up its ModalAnswers before the action that opens
 * them and checks the result after they have closed. A row click logs in unless a mode button has
 * armed another action, which it then uses up.
 */
#include "ui_qt/vault/vault_tab.hpp"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeView>

#include "corvane/vault/file_ops.hpp"
#include "corvane/vault/vault_document.hpp"
#include "corvane/vault/vault_format.hpp"
#include "support/case_name.hpp"
#include "ui/desktop_harness.hpp"
#include "ui/modal_answers.hpp"
#include "ui_qt/app/toast_manager.hpp"
#include "ui_qt/dialogs/add_site_dialog.hpp"
#include "ui_qt/dialogs/edit_entry_dialog.hpp"
#include "ui_qt/dialogs/reveal_credentials_dialog.hpp"
#include "ui_qt/vault/last_used_map.hpp"
#include "ui_qt/vault/vault_model.hpp"
#include "ui_qt/vault/vault_sort_proxy.hpp"

namespace {

using corvane::Json;
using desktop::MainWindow;
using desktop::VaultTab;
using test_support::answer_box;
using test_support::BoxSeen;
using test_support::child;
using test_support::click;
using test_support::ModalAnswers;
using test_support::on;
using test_support::process_events_until;

class VaultTabTest : public testing::Test {
 protected:
  VaultTabTest() {
    test_support::clear_ui_settings();
    Json vault = corvane::new_empty_document(1);
    corvane::upsert_entry(vault, "example.com", "ann", "first-secret", "Example");
    corvane::upsert_entry(vault, "www.example.com", "bob", "second-secret");
    corvane::upsert_entry(vault, "other.org", "carol", "third-secret");
    // The collection and ann's membership are written into the document by hand before it is
    // restored, so that removing example.com has a membership to take away.
    vault["entries"][0]["collections"] = Json::array({"c1"});
    vault["collections"] = Json::array({Json{{"id", "c1"}, {"name", "Work"}}});
    harness.host->restore_account(test_support::DesktopHarness::VAULT_KEY, vault);
    window = std::make_unique<MainWindow>(*harness.host, harness.notify);
    // Connected before the tab reloads. Only changes that include the collections are counted; a
    // change that touches just the entries leaves the counter alone.
    QObject::connect(&test_support::vault_view_of(*window), &desktop::VaultView::changed,
                     [this](desktop::VaultParts parts) {
                       if (parts.testFlag(desktop::VaultPart::collections)) ++collection_reloads;
                     });
    tab()._reload_vault();
  }

  VaultTab& tab() { return test_support::vault_tab_of(*window); }
  QTreeView& list() { return test_support::vault_list_of(*window); }
  QPushButton& button(const char* name) { return child<QPushButton>(tab(), name); }
  // The rail's hint, which names the armed mode.
  QString hint() { return child<QLabel>(tab(), "RowHint").text(); }
  desktop::LastUsedMap& last_used() { return test_support::vault_view_of(*window).last_used(); }

  // The vault file as it lies on disk, decrypted.
  Json on_disk() const {
    return corvane::_unwrap_any(corvane::read_file(harness.directory.path() / "vault.enc"),
                                test_support::DesktopHarness::VAULT_KEY);
  }

  // The result points into `vault`, so the caller must keep that document in a variable for as
  // long as it uses the entry. A null pointer means that the site has no entry.
  const Json* disk_entry(const Json& vault, const std::string& domain) const {
    return corvane::find_entry(vault, domain);
  }

  // An empty user name matches any account, which gives the first row of the site; for
  // example.com, with two rows, a test names the account it means.
  QModelIndex row_of(const QString& domain, const QString& username = {}) {
    const QAbstractItemModel& rows = *list().model();
    for (int row = 0; row < rows.rowCount(); ++row) {
      const QModelIndex index = rows.index(row, 0);
      if (index.data(desktop::VaultModel::ROLE_DOMAIN).toString() == domain &&
          (username.isEmpty() ||
           index.data(desktop::VaultModel::ROLE_USERNAME).toString() == username)) {
        return index;
      }
    }
    ADD_FAILURE() << "no row for " << domain.toStdString();
    return {};
  }

  QStringList toast_texts() { return test_support::toast_messages(*window); }

  test_support::DesktopHarness harness;
  // Declared after the harness it is built on, so it is destroyed first; a test may also reset it
  // early to act out a restart.
  std::unique_ptr<MainWindow> window;
  int collection_reloads = 0;
};

TEST_F(VaultTabTest, ListsOneRowPerLoginUnderItsSite) {
  EXPECT_EQ(list().model()->rowCount(), 3);
  EXPECT_TRUE(row_of("example.com", "ann").isValid());
  EXPECT_TRUE(row_of("example.com", "bob").isValid());
  // The two example.com rows take places 0 and 1, so the third login is at index 2.
  EXPECT_EQ(list().model()->index(2, 0).data(desktop::VaultModel::ROLE_DOMAIN), "other.org");
}

TEST_F(VaultTabTest, ModeButtonsArmOneActionAndEscapeDisarms) {
  const char* const mode_buttons[] = {"ShowPasswordButton", "EditButton", "RemoveSiteButton"};
  struct Mode {
    const char* button;
    QString hint;
  };
  for (const Mode& m : {Mode{"ShowPasswordButton", "Reveal mode: click a site to reveal."},
                        Mode{"EditButton", "Edit mode: click a site to edit."},
                        Mode{"RemoveSiteButton", "Remove mode: click a site to remove."}}) {
    button(m.button).click();
    EXPECT_EQ(hint(), m.hint);
    EXPECT_FALSE(button("DangerCancel").isHidden());
    // While one mode is armed, all three mode buttons are disabled, its own included: another
    // action can be chosen only after disarming.
    for (const char* name : mode_buttons) EXPECT_FALSE(button(name).isEnabled()) << name;
    // Called directly, so the test doesn't depend on keyboard focus, for which the window would
    // have to be shown and active.
    tab()._clear_modes();  // what Escape runs
    EXPECT_TRUE(hint().isEmpty());
    EXPECT_TRUE(button("DangerCancel").isHidden());
    EXPECT_TRUE(button("ShowPasswordButton").isEnabled());
  }
}

TEST_F(VaultTabTest, APlainClickLogsInAndAnArmedClickActsOnce) {
  button("EditButton").click();
  {
    ModalAnswers answers({on<desktop::EditEntryDialog>([](desktop::EditEntryDialog& d) {
      EXPECT_EQ(child<QLineEdit>(d, "DisplayNameField").text(), "other.org");
      // Cancelling is enough to use up the armed click: the mode must be off afterwards although
      // nothing was edited.
      d.reject();
    })});
    tab()._on_vault_row_clicked(row_of("other.org"));
  }
  EXPECT_TRUE(hint().isEmpty());  // disarmed
  // The armed click opened the editor in place of logging in, so no command was started.
  EXPECT_TRUE(harness.started->empty());

  // The same row again, now with no mode armed, logs in.
  tab()._on_vault_row_clicked(row_of("other.org"));
  ASSERT_EQ(harness.started->size(), 1u);
  // The entry was stored without a login page, so the address is made from its domain.
  EXPECT_EQ(harness.started->back().back(), "https://other.org");
  EXPECT_TRUE(toast_texts().contains("Opening other.org…"));
  EXPECT_GT(last_used().last_used("other.org"), 0.0);
}

TEST_F(VaultTabTest, RevealShowsTheClickedRowsOwnAccount) {
  button("ShowPasswordButton").click();
  QString shown_user;
  QString shown_password;
  {
    ModalAnswers answers(
        {on<desktop::RevealCredentialsDialog>([&](desktop::RevealCredentialsDialog& d) {
          shown_user = child<QLineEdit>(d, "UsernameField").text();
          shown_password = child<QLineEdit>(d, "PasswordField").text();
          d.close();
        })});
    // Bob's is the second entry of example.com. A lookup by domain alone could stop at ann's,
    // which is why both the name and the password are checked.
    tab()._on_vault_row_clicked(row_of("example.com", "bob"));
  }
  EXPECT_EQ(shown_user, "bob");
  EXPECT_EQ(shown_password, "second-secret");
}

TEST_F(VaultTabTest, EditSavesNameAndUserAndKeepsThePasswordWhenLeftEmpty) {
  {
    ModalAnswers answers({on<desktop::EditEntryDialog>([](desktop::EditEntryDialog& d) {
      // A display name of blanks counts as empty and falls back to the domain, while the blanks
      // around the user name are trimmed: " annie " is stored as "annie".
      child<QLineEdit>(d, "DisplayNameField").setText("  ");
      child<QLineEdit>(d, "UsernameField").setText(" annie ");
      click("Save").act(d);
    })});
    // The account is named by domain and user name together, the pair a row carries; "ann" picks
    // one of the two example.com logins.
    tab()._do_edit({"example.com", "ann"});
  }
  const Json vault = on_disk();
  const Json* entry = disk_entry(vault, "example.com");
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ((*entry)["display_name"], "example.com");
  EXPECT_EQ((*entry)["username"], "annie");
  EXPECT_EQ((*entry)["password"], "first-secret");
  EXPECT_TRUE(toast_texts().contains("Saved."));
}

TEST_F(VaultTabTest, EditWithANewPasswordReplacesIt) {
  {
    ModalAnswers answers({on<desktop::EditEntryDialog>([](desktop::EditEntryDialog& d) {
      // Blanks around a password belong to it and must be kept, unlike those around a user name.
      child<QLineEdit>(d, "NewPasswordField").setText(" new pw ");
      child<QLineEdit>(d, "RepeatPasswordField").setText(" new pw ");
      click("Save").act(d);
    })});
    tab()._do_edit({"other.org", "carol"});
  }
  const Json vault = on_disk();
  EXPECT_EQ((*disk_entry(vault, "other.org"))["password"], " new pw ");
  EXPECT_EQ((*disk_entry(vault, "other.org"))["username"], "carol");
}

TEST_F(VaultTabTest, RemoveTakesEveryEntryOfTheSiteAndItsMemberships) {
  BoxSeen asked;
  {
    ModalAnswers answers({answer_box(asked, "Yes")});
    // No answer is used up by this call, as an invalid index opens no box; the "Yes" is still
    // there for the real question.
    tab()._on_vault_row_clicked(QModelIndex());  // nothing happens for no row
    button("RemoveSiteButton").click();
    // Removal works on the site and not on the account: the click is on bob's row, yet ann's login
    // goes as well, which is why the question counts 2 logins.
    tab()._on_vault_row_clicked(row_of("example.com", "bob"));
  }
  EXPECT_EQ(asked.title, "Remove site");
  EXPECT_EQ(asked.text, "Remove all saved data for example.com?\n\nThis removes 2 saved logins.");
  const Json vault = on_disk();
  ASSERT_EQ(vault["entries"].size(), 1u);
  EXPECT_EQ(vault["entries"][0]["domain"], "other.org");
  EXPECT_EQ(list().model()->rowCount(), 1);
  // The notice of the change may arrive after the click has returned, so events are processed
  // until it does. The check that follows then makes sure that removing two entries gave a single
  // notice.
  EXPECT_TRUE(process_events_until([this] { return collection_reloads > 0; }));
  EXPECT_EQ(collection_reloads, 1);
  EXPECT_TRUE(toast_texts().contains("Removed example.com."));
}

TEST_F(VaultTabTest, RemoveAnsweredNoKeepsEverything) {
  const Json before = on_disk();
  {
    ModalAnswers answers({click("No")});
    // With no selection this gives a toast and no question, so the one prepared "No" is left for
    // the click below.
    tab()._remove_selected();  // nothing selected: only a toast
    button("RemoveSiteButton").click();
    tab()._on_vault_row_clicked(row_of("other.org"));
  }
  // The whole decrypted document is compared, so collections and settings must be unchanged too.
  EXPECT_EQ(on_disk(), before);
  EXPECT_EQ(list().model()->rowCount(), 3);
  EXPECT_TRUE(toast_texts().contains("Select a site first."));
}

TEST_F(VaultTabTest, RevealOrEditOfAVanishedSiteSaysSo) {
  BoxSeen reveal;
  BoxSeen edit;
  {
    ModalAnswers answers({answer_box(reveal), answer_box(edit)});
    // Called with an account the vault doesn't hold, as happens when an entry goes away while its
    // row is still on screen.
    tab()._do_reveal({"gone.example", "ann"});
    tab()._do_edit({"gone.example", "ann"});
  }
  for (const BoxSeen& box : {reveal, edit}) {
    EXPECT_EQ(box.title, "Talvane");
    EXPECT_EQ(box.text, "Entry not found.");
    EXPECT_EQ(box.icon, QMessageBox::Critical);
  }
}

// Adding a site: a new entry, or the same account updated where the dialog gave something (a
// second account is its own entry: see accounts_test.cpp).
struct AddCase {
  std::string name;
  QString site, login_url, username, password;
  std::string domain;
  // Only the members listed here are compared, so a case leaves out those it says nothing about.
  Json expected;  // the members of the resulting entry that matter
};

class AddSiteTest : public VaultTabTest, public testing::WithParamInterface<AddCase> {};

TEST_P(AddSiteTest, SavesThroughTheEngineAsTheDialogSays) {
  const AddCase& c = GetParam();
  {
    ModalAnswers answers({on<desktop::AddSiteDialog>([&](desktop::AddSiteDialog& d) {
      child<QLineEdit>(d, "SiteField").setText(c.site);
      child<QLineEdit>(d, "LoginUrlField").setText(c.login_url);
      child<QLineEdit>(d, "UsernameField").setText(c.username);
      child<QLineEdit>(d, "PasswordField").setText(c.password);
      click("Save").act(d);
    })});
    // The dialog is filled in and saved within this click, so the file can be read straight
    // afterwards.
    button("AddSiteButton").click();
  }
  const Json vault = on_disk();
  const Json* entry = disk_entry(vault, c.domain);
  ASSERT_NE(entry, nullptr);
  // Printing the key with each check tells which member differs when one fails.
  for (auto it = c.expected.begin(); it != c.expected.end(); ++it) {
    EXPECT_EQ((*entry)[it.key()], it.value()) << it.key();
  }
  EXPECT_TRUE(toast_texts().contains(QStringLiteral("Saved for %1.").arg(c.domain.c_str())));
}

INSTANTIATE_TEST_SUITE_P(
    Table, AddSiteTest,
    testing::Values(AddCase{"new_site_without_login_page", "https://shop.newsite.com/cart", "",
                            "dave", " pw ", "newsite.com",
                            Json{{"username", "dave"},
                                 {"password", " pw "},
                                 {"display_name", "newsite.com"},
                                 {"login_url", "https://newsite.com"}}},
                    AddCase{"existing_site_keeps_what_was_left_empty", "other.org", "/signin", "",
                            "", "other.org",
                            Json{{"username", "carol"},
                                 {"password", "third-secret"},
                                 {"login_url", "https://other.org/signin"}}},
                    AddCase{"existing_account_takes_what_was_given", "other.org", "", "carol",
                            "changed", "other.org",
                            Json{{"username", "carol"}, {"password", "changed"}}}),
    test_support::CaseName());

TEST_F(VaultTabTest, AddSiteWithoutARegistrableDomainSavesNothing) {
  const Json before = on_disk();
  BoxSeen told;
  {
    // Two steps, because the message box comes only after the dialog has been saved: co.uk is
    // itself a public suffix, so no registrable domain can be taken from it.
    ModalAnswers answers({on<desktop::AddSiteDialog>([](desktop::AddSiteDialog& d) {
                            child<QLineEdit>(d, "SiteField").setText("co.uk");
                            click("Save").act(d);
                          }),
                          answer_box(told)});
    tab()._add_site();
  }
  EXPECT_EQ(told.text, "Could not derive a valid domain.");
  EXPECT_EQ(on_disk()["entries"], before["entries"]);
}

TEST_F(VaultTabTest, KeysActOnTheSelectedSiteOrAskForOne) {
  // Nothing is selected yet, so the key must lead to the toast and start nothing.
  QTest::keyClick(&list(), Qt::Key_Return);
  EXPECT_TRUE(toast_texts().contains("Select a site first."));
  EXPECT_TRUE(harness.started->empty());

  // Selected through the selection model, because a row click would log in by itself and blur what
  // the key does.
  list().selectionModel()->select(row_of("other.org"),
                                  QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  // Qt tells the keypad's Enter from the main Return key, so the two presses in this test cover
  // both.
  QTest::keyClick(&list(), Qt::Key_Enter);
  ASSERT_EQ(harness.started->size(), 1u);
  EXPECT_FALSE(toast_texts().contains("Opening other.org…"));  // keys open without the toast

  BoxSeen asked;
  {
    ModalAnswers answers({answer_box(asked, "Yes")});
    QTest::keyClick(&list(), Qt::Key_Delete);
  }
  EXPECT_EQ(asked.text, "Remove all saved data for other.org?\n\nThis removes 1 saved login.");
  // Two of the three logins are left: the selection outlasted the login, and Delete acted on
  // other.org.
  EXPECT_EQ(on_disk()["entries"].size(), 2u);
}

TEST_F(VaultTabTest, SortModeIsRememberedAcrossStarts) {
  last_used().mark_used("other.org", 50);
  child<QComboBox>(tab(), "VaultSort").setCurrentIndex(1);
  // From A to Z example.com would be first; other.org leads because it is the only site with a
  // recorded use.
  EXPECT_EQ(list().model()->index(0, 0).data(desktop::VaultModel::ROLE_DOMAIN), "other.org");
  // The first window is gone before the next one is built, as in a real restart, so the mode can
  // reach the new window only through what was stored.
  window.reset();
  MainWindow next(*harness.host, harness.notify);
  EXPECT_EQ(child<QComboBox>(next, "VaultSort").currentIndex(), 1);
  // The list's model is the sorting proxy, so the mode is read from there: the combo box showing
  // the right item wouldn't prove that the order follows it.
  const auto* order =
      qobject_cast<const desktop::VaultSortProxy*>(test_support::vault_list_of(next).model());
  ASSERT_NE(order, nullptr);
  EXPECT_EQ(order->mode(), "used");
}

TEST_F(VaultTabTest, UsesAreSavedOnceAfterABurst) {
  // Two uses in quick succession, with no events processed between them, so the delayed save can't
  // run before the second is recorded.
  tab()._touch_used("other.org");
  tab()._touch_used("example.com");
  QSettings settings(QStringLiteral("Talvane"), QStringLiteral("TalvaneUI"));
  EXPECT_FALSE(settings.contains("vault_last_used_json"));  // not yet: the save waits
  // Waits for example.com, the later of the two uses. other.org must then be in the same stored
  // text, which shows that the save took in the whole burst.
  ASSERT_TRUE(process_events_until([&] {
    // Takes in what has been written to the store since, so that each round looks at its current
    // contents.
    settings.sync();
    return settings.value("vault_last_used_json").toString().contains("example.com");
  }));
  EXPECT_TRUE(settings.value("vault_last_used_json").toString().contains("other.org"));
}

}  // namespace
