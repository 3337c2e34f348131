// The Vault list's search: which rows a text shows, the count beside the field, and the keys that
// move between the field and the list.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>
#include <QTreeView>

#include "corvane/vault/vault_document.hpp"
#include "support/case_name.hpp"
#include "ui/desktop_harness.hpp"
#include "ui_qt/vault/vault_tab.hpp"

namespace {

using corvane::Json;

// Kept free of any GoogleTest base so that both a parameterised fixture and a plain one can
// inherit it; deriving it from testing::Test would give SearchRows that base twice.
class VaultSearch {
 public:
  // Each login can be found in a different way: ann's by a display name unlike its domain, Zoë's
  // by an accented user name and bob's by an accented display name. The vault must be restored
  // before the window is built and reloaded.
  VaultSearch() {
    test_support::clear_ui_settings();
    Json vault = corvane::new_empty_document(1);
    corvane::upsert_entry(vault, "example.com", "ann", "p1", "Example Mail");
    corvane::upsert_entry(vault, "shop.org", "Zoë", "p2");
    corvane::upsert_entry(vault, "bank.net", "bob", "p3", "Crème Bank");
    harness.host->restore_account(test_support::DesktopHarness::VAULT_KEY, vault);
    window = std::make_unique<desktop::MainWindow>(*harness.host, harness.notify);
    tab()._reload_vault();
  }

  desktop::VaultTab& tab() { return test_support::vault_tab_of(*window); }
  QLineEdit& field() { return test_support::child<QLineEdit>(tab(), "VaultSearch"); }
  QLabel& count() { return test_support::child<QLabel>(tab(), "VaultSearchCount"); }

  // The domains of the rows shown, top to bottom.
  QStringList shown() { return test_support::vault_list_domains(*window); }

  test_support::DesktopHarness harness;
  std::unique_ptr<desktop::MainWindow> window;
};

struct SearchCase {
  std::string name;
  QString text;
  QStringList rows;
};

class SearchRows : public testing::TestWithParam<SearchCase>, public VaultSearch {};

// The text is typed key by key, so the filter follows each change as it would for a user, and the
// rows are checked after the last one.
TEST_P(SearchRows, ShowTheRowsContainingTheText) {
  QTest::keyClicks(&field(), GetParam().text);
  EXPECT_EQ(shown(), GetParam().rows);
  if (GetParam().text.trimmed().isEmpty()) {
    // isHidden() asks whether the label itself was hidden. isVisible() would be no use here, as it
    // is false for every child of a window that isn't shown.
    EXPECT_TRUE(count().isHidden());
  } else {
    // The total stays at the vault's three rows whatever is typed: "SHOP" gives "1 of 3" and
    // "paypal" gives "0 of 3".
    EXPECT_EQ(count().text(), QStringLiteral("%1 of 3").arg(GetParam().rows.size()));
  }
}

// Accents and letter case are ignored on both sides, so "zoe" finds Zoë and "ÀNN" finds ann. The
// "o" matches bank.net only through its user name, bob. "comann" would match if example.com and
// ann were searched as one joined text; each field has to contain the text by itself.
INSTANTIATE_TEST_SUITE_P(
    Table, SearchRows,
    testing::Values(SearchCase{"nothing_typed", "", {"bank.net", "example.com", "shop.org"}},
                    SearchCase{"blanks_alone", "  ", {"bank.net", "example.com", "shop.org"}},
                    SearchCase{"domain_any_case", "SHOP", {"shop.org"}},
                    SearchCase{"inside_a_domain", ".or", {"shop.org"}},
                    SearchCase{"user_name", "bob", {"bank.net"}},
                    SearchCase{"display_name", "mail", {"example.com"}},
                    SearchCase{"accent_stored_not_typed", "zoe", {"shop.org"}},
                    SearchCase{"accent_typed_not_stored", "ÀNN", {"example.com"}},
                    SearchCase{"accent_in_the_display_name", "creme", {"bank.net"}},
                    SearchCase{"in_every_row", "o", {"bank.net", "example.com", "shop.org"}},
                    SearchCase{"in_no_row", "paypal", {}},
                    SearchCase{"no_match_across_fields", "comann", {}}),
    test_support::CaseName());

class SearchKeys : public testing::Test, public VaultSearch {
 protected:
  // Keyboard focus is only given within the active window.
  void SetUp() override {
    window->show();
    window->activateWindow();
    // A fatal failure in SetUp keeps the test body from running, so a missing activation isn't
    // reported as a wrong focus.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  }
};

TEST_F(SearchKeys, CtrlFFromAnotherTabFocusesTheSearchWithItsTextSelected) {
  QTest::keyClicks(&field(), "bank");
  test_support::child<QTabWidget>(*window, "MainTabs").setCurrentIndex(2);
  // The key goes to the window and not to the field, since the shortcut has to work while another
  // tab is in front.
  QTest::keyClick(window.get(), Qt::Key_F, Qt::ControlModifier);
  EXPECT_TRUE(field().hasFocus());
  EXPECT_EQ(field().selectedText(), "bank");
  EXPECT_TRUE(tab().isVisible());
}

TEST_F(SearchKeys, EscapeEmptiesTheFieldAndTheListTakesTheKeyboard) {
  // The field gets the focus first, so that finding it on the list at the end proves that Escape
  // moved it.
  tab().focus_search();
  QTest::keyClicks(&field(), "shop");
  ASSERT_EQ(shown(), QStringList{"shop.org"});
  QTest::keyClick(&field(), Qt::Key_Escape);
  EXPECT_TRUE(field().text().isEmpty());
  EXPECT_EQ(shown().size(), 3);
  EXPECT_TRUE(test_support::vault_list_of(*window).hasFocus());
}

TEST_F(SearchKeys, DownMovesIntoTheNarrowedListOnItsFirstRow) {
  tab().focus_search();
  QTest::keyClicks(&field(), "o");
  QTest::keyClick(&field(), Qt::Key_Down);
  EXPECT_TRUE(test_support::vault_list_of(*window).hasFocus());
  // The "o" matches all three rows, and bank.net is the first of them from A to Z.
  EXPECT_EQ(tab()._selected_domain(), "bank.net");
  EXPECT_EQ(field().text(), "o");  // the list stays narrowed
}

TEST_F(SearchKeys, EnterLogsInToTheFirstRowShown) {
  QTest::keyClicks(&field(), "zoe");
  QTest::keyClick(&field(), Qt::Key_Return);
  ASSERT_EQ(harness.started->size(), 1u);
  // Each started command is a list of arguments; its last one carries the address that was opened.
  EXPECT_TRUE(harness.started->front().back().find("shop.org") != std::string::npos);
  // With nothing shown, Enter does nothing.
  field().clear();
  QTest::keyClicks(&field(), "paypal");
  QTest::keyClick(&field(), Qt::Key_Return);
  // Still the one start from before: had Enter fallen back to an earlier or hidden row, there
  // would be two.
  EXPECT_EQ(harness.started->size(), 1u);
}

TEST_F(SearchKeys, ARefillKeepsTheListNarrowed) {
  QTest::keyClicks(&field(), "bank");
  // Reloading replaces the rows, so the text still in the field has to apply to the new ones as
  // well.
  tab()._reload_vault();
  EXPECT_EQ(shown(), QStringList{"bank.net"});
  EXPECT_EQ(count().text(), "1 of 3");
}

}  // namespace
