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
#include "ui_qt/widgets/no_select_line_edit.hpp"

namespace {

using corvane::Json;
using desktop::MainWindow;
using desktop::VaultTab;
using test_support::answer_box;
using test_support::BoxSeen;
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
    vault["entries"][0]["collections"] = Json::array({"c1"});
    vault["collections"] = Json::array({Json{{"id", "c1"}, {"name", "Work"}}});
    harness.host->restore_account(test_support::DesktopHarness::VAULT_KEY, vault);
    window = std::make_unique<MainWindow>(*harness.host, harness.notify);
    QObject::connect(&window->vault_view(), &desktop::VaultView::changed,
                     [this](desktop::VaultParts parts) {
                       if (parts.testFlag(desktop::VaultPart::collections)) ++collection_reloads;
                     });
    tab()._reload_vault();
  }

  VaultTab& tab() { return window->vault_tab(); }

  // The vault file as it lies on disk, decrypted.
  Json on_disk() const {
    return corvane::_unwrap_any(corvane::read_file(harness.directory.path() / "vault.enc"),
                                test_support::DesktopHarness::VAULT_KEY);
  }

  const Json* disk_entry(const Json& vault, const std::string& domain) const {
    return corvane::find_entry(vault, domain);
  }

  QModelIndex row_of(const QString& domain, const QString& username = {}) {
    for (int row = 0; row < tab().proxy().rowCount(); ++row) {
      const QModelIndex index = tab().proxy().index(row, 0);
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
  std::unique_ptr<MainWindow> window;
  int collection_reloads = 0;
};

TEST_F(VaultTabTest, ListsOneRowPerLoginUnderItsSite) {
  EXPECT_EQ(tab().proxy().rowCount(), 3);
  EXPECT_TRUE(row_of("example.com", "ann").isValid());
  EXPECT_TRUE(row_of("example.com", "bob").isValid());
  EXPECT_EQ(tab().proxy().index(2, 0).data(desktop::VaultModel::ROLE_DOMAIN), "other.org");
}

TEST_F(VaultTabTest, ModeButtonsArmOneActionAndEscapeDisarms) {
  struct Mode {
    QPushButton* button;
    VaultTab::Mode mode;
    QString hint;
  };
  for (const Mode& m :
       {Mode{&tab().reveal_button(), VaultTab::Mode::reveal,
             "Reveal mode: click a site to reveal."},
        Mode{&tab().edit_button(), VaultTab::Mode::edit, "Edit mode: click a site to edit."},
        Mode{&tab().remove_button(), VaultTab::Mode::remove,
             "Remove mode: click a site to remove."}}) {
    m.button->click();
    EXPECT_EQ(tab().action_mode(), m.mode);
    EXPECT_EQ(tab().hint().text(), m.hint);
    EXPECT_FALSE(tab().cancel_button().isHidden());
    for (QPushButton* b : {&tab().reveal_button(), &tab().edit_button(), &tab().remove_button()}) {
      EXPECT_FALSE(b->isEnabled());
    }
    tab()._clear_modes();  // what Escape runs
    EXPECT_EQ(tab().action_mode(), VaultTab::Mode::none);
    EXPECT_TRUE(tab().hint().text().isEmpty());
    EXPECT_TRUE(tab().cancel_button().isHidden());
    EXPECT_TRUE(tab().reveal_button().isEnabled());
  }
}

TEST_F(VaultTabTest, APlainClickLogsInAndAnArmedClickActsOnce) {
  tab().edit_button().click();
  {
    ModalAnswers answers({on<desktop::EditEntryDialog>([](desktop::EditEntryDialog& d) {
      EXPECT_EQ(d.display_name_field().text(), "other.org");
      d.reject();
    })});
    tab()._on_vault_row_clicked(row_of("other.org"));
  }
  EXPECT_EQ(tab().action_mode(), VaultTab::Mode::none);
  EXPECT_TRUE(harness.started->empty());

  tab()._on_vault_row_clicked(row_of("other.org"));
  ASSERT_EQ(harness.started->size(), 1u);
  EXPECT_EQ(harness.started->back().back(), "https://other.org");
  EXPECT_TRUE(toast_texts().contains("Opening other.org…"));
  EXPECT_GT(window->last_used().last_used("other.org"), 0.0);
}

TEST_F(VaultTabTest, RevealShowsTheClickedRowsOwnAccount) {
  tab().reveal_button().click();
  QString shown_user;
  QString shown_password;
  {
    ModalAnswers answers(
        {on<desktop::RevealCredentialsDialog>([&](desktop::RevealCredentialsDialog& d) {
          shown_user = d.username_field().text();
          shown_password = d.password_field().text();
          d.close();
        })});
    tab()._on_vault_row_clicked(row_of("example.com", "bob"));
  }
  EXPECT_EQ(shown_user, "bob");
  EXPECT_EQ(shown_password, "second-secret");
}

TEST_F(VaultTabTest, EditSavesNameAndUserAndKeepsThePasswordWhenLeftEmpty) {
  {
    ModalAnswers answers({on<desktop::EditEntryDialog>([](desktop::EditEntryDialog& d) {
      d.display_name_field().setText("  ");
      d.username_field().setText(" annie ");
      click("Save").act(d);
    })});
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
      d.new_password_field().setText(" new pw ");
      d.repeat_password_field().setText(" new pw ");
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
    tab()._on_vault_row_clicked(QModelIndex());  // nothing happens for no row
    tab().remove_button().click();
    tab()._on_vault_row_clicked(row_of("example.com", "bob"));
  }
  EXPECT_EQ(asked.title, "Remove site");
  EXPECT_EQ(asked.text, "Remove all saved data for example.com?\n\nThis removes 2 saved logins.");
  const Json vault = on_disk();
  ASSERT_EQ(vault["entries"].size(), 1u);
  EXPECT_EQ(vault["entries"][0]["domain"], "other.org");
  EXPECT_EQ(tab().proxy().rowCount(), 1);
  EXPECT_TRUE(process_events_until([this] { return collection_reloads > 0; }));
  EXPECT_EQ(collection_reloads, 1);
  EXPECT_TRUE(toast_texts().contains("Removed example.com."));
}

TEST_F(VaultTabTest, RemoveAnsweredNoKeepsEverything) {
  const Json before = on_disk();
  {
    ModalAnswers answers({click("No")});
    tab()._remove_selected();  // nothing selected: only a toast
    tab().remove_button().click();
    tab()._on_vault_row_clicked(row_of("other.org"));
  }
  EXPECT_EQ(on_disk(), before);
  EXPECT_EQ(tab().proxy().rowCount(), 3);
  EXPECT_TRUE(toast_texts().contains("Select a site first."));
}

TEST_F(VaultTabTest, RevealOrEditOfAVanishedSiteSaysSo) {
  BoxSeen reveal;
  BoxSeen edit;
  {
    ModalAnswers answers({answer_box(reveal), answer_box(edit)});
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
  Json expected;  // the members of the resulting entry that matter
};

class AddSiteTest : public VaultTabTest, public testing::WithParamInterface<AddCase> {};

TEST_P(AddSiteTest, SavesThroughTheEngineAsTheDialogSays) {
  const AddCase& c = GetParam();
  {
    ModalAnswers answers({on<desktop::AddSiteDialog>([&](desktop::AddSiteDialog& d) {
      d.site_field().setText(c.site);
      d.login_url_field().setText(c.login_url);
      d.username_field().setText(c.username);
      d.password_field().setText(c.password);
      click("Save").act(d);
    })});
    tab().add_button().click();
  }
  const Json vault = on_disk();
  const Json* entry = disk_entry(vault, c.domain);
  ASSERT_NE(entry, nullptr);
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
    ModalAnswers answers({on<desktop::AddSiteDialog>([](desktop::AddSiteDialog& d) {
                            d.site_field().setText("co.uk");
                            click("Save").act(d);
                          }),
                          answer_box(told)});
    tab()._add_site();
  }
  EXPECT_EQ(told.text, "Could not derive a valid domain.");
  EXPECT_EQ(on_disk()["entries"], before["entries"]);
}

TEST_F(VaultTabTest, KeysActOnTheSelectedSiteOrAskForOne) {
  QTest::keyClick(&tab().view(), Qt::Key_Return);
  EXPECT_TRUE(toast_texts().contains("Select a site first."));
  EXPECT_TRUE(harness.started->empty());

  tab().view().selectionModel()->select(
      row_of("other.org"), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  QTest::keyClick(&tab().view(), Qt::Key_Enter);
  ASSERT_EQ(harness.started->size(), 1u);
  EXPECT_FALSE(toast_texts().contains("Opening other.org…"));  // keys open without the toast

  BoxSeen asked;
  {
    ModalAnswers answers({answer_box(asked, "Yes")});
    QTest::keyClick(&tab().view(), Qt::Key_Delete);
  }
  EXPECT_EQ(asked.text, "Remove all saved data for other.org?\n\nThis removes 1 saved login.");
  EXPECT_EQ(on_disk()["entries"].size(), 2u);
}

TEST_F(VaultTabTest, SortModeIsRememberedAcrossStarts) {
  window->last_used().mark_used("other.org", 50);
  tab().sort_box().setCurrentIndex(1);
  EXPECT_EQ(tab().proxy().index(0, 0).data(desktop::VaultModel::ROLE_DOMAIN), "other.org");
  window.reset();
  MainWindow next(*harness.host, harness.notify);
  EXPECT_EQ(next.vault_tab().sort_box().currentIndex(), 1);
  EXPECT_EQ(next.vault_tab().proxy().mode(), "used");
}

TEST_F(VaultTabTest, UsesAreSavedOnceAfterABurst) {
  tab()._touch_used("other.org");
  tab()._touch_used("example.com");
  QSettings settings(QStringLiteral("Talvane"), QStringLiteral("TalvaneUI"));
  EXPECT_FALSE(settings.contains("vault_last_used_json"));  // not yet: the save waits
  ASSERT_TRUE(process_events_until([&] {
    settings.sync();
    return settings.value("vault_last_used_json").toString().contains("example.com");
  }));
  EXPECT_TRUE(settings.value("vault_last_used_json").toString().contains("other.org"));
}

}  // namespace
