// The Vault list's pieces without the tab: which entries make rows, their order, the last-used
// map's pruning and the user name's share of a row.
#include <gtest/gtest.h>

#include <algorithm>

#include <QSettings>

#include "corvane/text/json_text.hpp"
#include "support/case_name.hpp"
#include "ui/desktop_harness.hpp"
#include "ui_qt/vault/last_used_map.hpp"
#include "ui_qt/vault/vault_bubble_delegate.hpp"
#include "ui_qt/vault/vault_model.hpp"
#include "ui_qt/vault/vault_rows.hpp"
#include "ui_qt/vault/vault_sort_proxy.hpp"

namespace {

using corvane::Json;
using desktop::VaultRow;

// The rows are compared as a vector, so their order is part of what is expected.
struct RowsCase {
  std::string name;
  Json entries;
  std::vector<VaultRow> rows;
};

class SnapshotRowsTest : public testing::TestWithParam<RowsCase> {};

TEST_P(SnapshotRowsTest, ListsEntriesWithAPasswordAndARegistrableDomain) {
  EXPECT_EQ(desktop::snapshot_vault_rows(Json{{"entries", GetParam().entries}}), GetParam().rows);
}

// Gives only the three members the rows depend on; cases about missing or wrongly typed members
// write their JSON out instead.
Json entry(const std::string& domain, const std::string& username, const std::string& password) {
  return Json{{"domain", domain}, {"username", username}, {"password", password}};
}

// In the first case the scheme, the path and the "login." label go, and since co.uk is a public
// suffix the domain kept is example.co.uk. An empty user name doesn't hide an entry, while an
// empty password or a blank or missing domain does. For site.org zed stays ahead of amy: rows are
// sorted by domain alone, and user names don't break the tie.
INSTANTIATE_TEST_SUITE_P(
    Table, SnapshotRowsTest,
    testing::Values(
        RowsCase{"reduced_to_the_registrable_domain_and_trimmed",
                 Json::array({entry(" https://login.Example.co.uk/x ", " ann ", "pw")}),
                 {{"example.co.uk", "ann"}}},
        RowsCase{"unicode_white_space_trimmed_too",
                 Json::array({entry("\u00a0login.example.com\t", "\u3000ann\u00a0", "pw")}),
                 {{"example.com", "ann"}}},
        RowsCase{"empty_password_hidden",
                 Json::array({entry("a.com", "ann", ""), entry("b.com", "bob", "pw")}),
                 {{"b.com", "bob"}}},
        RowsCase{"unusable_domain_hidden",
                 Json::array({entry("   ", "ann", "pw"), Json{{"password", "pw"}},
                              entry("b.com", "", "pw")}),
                 {{"b.com", ""}}},
        RowsCase{"two_entries_of_one_site_give_two_rows_in_stored_order",
                 Json::array({entry("www.site.org", "zed", "1"), entry("site.org", "amy", "2")}),
                 {{"site.org", "zed"}, {"site.org", "amy"}}},
        RowsCase{"sorted_by_lower_cased_domain",
                 Json::array({entry("Zeta.com", "z", "1"), entry("alpha.com", "a", "1"),
                              entry("beta.com", "b", "1")}),
                 {{"alpha.com", "a"}, {"beta.com", "b"}, {"zeta.com", "z"}}},
        RowsCase{
            "odd_entries_skipped_alone",
            Json::array({"text", 5, Json{{"domain", 7}, {"password", "x"}},
                         Json{{"domain", "c.com"}, {"password", 9}}, entry("d.com", "d", "1")}),
            {{"d.com", "d"}}}),
    test_support::CaseName());

// A vault large enough to have its rows made on two threads gives what the rules give entry by
// entry: odd entries on both sides of the split skipped alone, entries of one site kept in their
// stored order, even where the split falls between them.
TEST(SnapshotRowsOfALargeVault, MatchTheRowsEntryByEntry) {
  // With 3,000 sites, site N gets the entries N, N + 3,000 and N + 6,000, and site0 gets entry
  // 9,000 too. The entries of one site thus lie far apart, and a split near the middle of the
  // array divides every site's entries.
  constexpr int COUNT = 9'001;
  Json entries = Json::array();
  std::vector<VaultRow> expected;
  for (int i = 0; i < COUNT; ++i) {
    const std::string site = "site" + std::to_string(i % 3'000) + ".com";
    const std::string user = "user" + std::to_string(i);
    // Tested before the 89 rule, so an index divisible by both, such as 8,633, becomes a bare
    // number and not an entry without a password.
    if (i % 97 == 0) {
      entries.push_back(i);  // not an entry at all
    } else if (i % 89 == 0) {
      entries.push_back(entry("www." + site, user, ""));  // no password
    } else {
      entries.push_back(entry("WWW." + site, " " + user, "pw"));
      expected.push_back({QString::fromStdString(site), QString::fromStdString(user)});
    }
  }
  // The sort must be stable: entries with equal domains keep the order they were added in, which
  // is the stored order the rows promise. Domains compare as text, so site10.com comes before
  // site2.com.
  std::stable_sort(expected.begin(), expected.end(),
                   [](const VaultRow& a, const VaultRow& b) { return a.domain < b.domain; });
  EXPECT_EQ(desktop::snapshot_vault_rows(Json{{"entries", entries}}), expected);
}

class VaultSortProxyTest : public testing::Test {
 protected:
  // The rows are given out of order on purpose. The proxy is told to sort once here, and the tests
  // then expect changes of mode and reloads to come out sorted without asking again.
  VaultSortProxyTest() {
    test_support::clear_ui_settings();
    model.reload({{"delta.com", ""}, {"Alpha.com", ""}, {"charlie.com", ""}, {"bravo.com", ""}});
    proxy.sort(desktop::VaultModel::COL_MAIN, Qt::AscendingOrder);
  }

  // Reads through the proxy, not the model, and so gives the order a view would show.
  QStringList order() const {
    QStringList domains;
    for (int row = 0; row < proxy.rowCount(); ++row) {
      domains << proxy.index(row, 0).data(desktop::VaultModel::ROLE_DOMAIN).toString();
    }
    return domains;
  }

  QSettings settings{QStringLiteral("Talvane"), QStringLiteral("TalvaneUI")};
  // The order of these members matters: the map is built on the settings, and the proxy on both
  // the model and the map, so each must be declared after what it refers to.
  desktop::LastUsedMap last_used{settings};
  desktop::VaultModel model;
  desktop::VaultSortProxy proxy{model, last_used};
};

TEST_F(VaultSortProxyTest, AlphaIgnoresUseAndLetterCase) {
  // A use that would bring delta.com to the top in "used" mode, but must have no effect in this
  // one.
  last_used.mark_used("delta.com", 100);
  proxy.set_mode("alpha");
  EXPECT_EQ(order(), QStringList({"Alpha.com", "bravo.com", "charlie.com", "delta.com"}));
}

TEST_F(VaultSortProxyTest, UsedPutsTheLatestFirstAndTheNeverUsedLastAToZ) {
  last_used.mark_used("charlie.com", 100);
  last_used.mark_used("delta.com", 200);
  // The name is accepted with blanks around it, in any letter case and in its longer form; mode()
  // then gives the plain "used".
  proxy.set_mode(" Last_Used ");
  EXPECT_EQ(proxy.mode(), "used");
  EXPECT_EQ(order(), QStringList({"delta.com", "charlie.com", "Alpha.com", "bravo.com"}));
  // The proxy reads the window's map itself: a later use re-sorts once invalidated.
  last_used.mark_used("bravo.com", 300);
  proxy.invalidate();
  EXPECT_EQ(order(), QStringList({"bravo.com", "delta.com", "charlie.com", "Alpha.com"}));
}

TEST_F(VaultSortProxyTest, AReloadReplacesEveryRowAndTheNewOnesComeOutSorted) {
  // "Bravo.com" between two lower-case names shows that case is ignored: compared by character
  // code, it would come first.
  model.reload({{"echo.com", ""}, {"Bravo.com", ""}, {"able.com", ""}});
  EXPECT_EQ(order(), QStringList({"able.com", "Bravo.com", "echo.com"}));
  model.reload({});
  EXPECT_EQ(proxy.rowCount(), 0);
}

TEST(LastUsedMapPruning, KeepsTheTwoThousandMostRecentOnceAboveTwentyTwoHundred) {
  test_support::clear_ui_settings();
  QSettings settings(QStringLiteral("Talvane"), QStringLiteral("TalvaneUI"));
  desktop::LastUsedMap map(settings);
  // Site i is used at time i, so age and number agree: 2,300 entries exceed the limit of 2,200,
  // and keeping the latest 2,000 drops sites 0 to 299.
  for (int i = 0; i < 2300; ++i) map.mark_used(QStringLiteral("site%1.com").arg(i), i);
  map._save_last_used_now();
  EXPECT_EQ(map.size(), 2000);
  // A domain that isn't in the map gives 0.0. Site299 was marked with 299, so the zero can only
  // mean that it was dropped.
  EXPECT_EQ(map.last_used("site299.com"), 0.0);  // among the oldest 300: dropped
  EXPECT_EQ(map.last_used("site300.com"), 300.0);
  EXPECT_EQ(map.last_used("site2299.com"), 2299.0);
  // A second map on the same settings starts from what was stored, which shows that the pruned
  // state was saved and not just held in memory.
  const desktop::LastUsedMap reloaded(settings);
  EXPECT_EQ(reloaded.size(), 2000);
  EXPECT_EQ(reloaded.last_used("site2299.com"), 2299.0);
}

struct CapCase {
  std::string name;
  int text_width;
  int cap;
};

class UsernameCapTest : public testing::TestWithParam<CapCase> {};

// For a width of 100 the share is 42, raised to 80; for 400 it is 168; for 401 it is 168.42, cut
// to 168; for 1,000 it is 420, held at 260.
TEST_P(UsernameCapTest, FortyTwoPercentBetweenEightyAndTwoHundredSixty) {
  EXPECT_EQ(desktop::VaultBubbleDelegate::username_cap(GetParam().text_width), GetParam().cap);
}

INSTANTIATE_TEST_SUITE_P(Table, UsernameCapTest,
                         testing::Values(CapCase{"narrow_row_keeps_eighty", 100, 80},
                                         CapCase{"share_of_a_middle_row", 400, 168},
                                         CapCase{"rounded_down", 401, 168},
                                         CapCase{"wide_row_stops_at_260", 1000, 260}),
                         test_support::CaseName());

TEST(VaultModel, RowsAnnounceDomainAndUserName) {
  desktop::VaultModel model;
  model.reload({{"example.com", "ann"}, {"example.org", ""}});
  ASSERT_EQ(model.rowCount(), 2);
  EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), "Vault");
  // The user name follows the domain after a comma; where it is empty, as in the next row, the
  // comma goes too.
  EXPECT_EQ(model.index(0, 0).data(Qt::AccessibleTextRole).toString(), "example.com, ann");
  EXPECT_EQ(model.index(1, 0).data(Qt::AccessibleTextRole).toString(), "example.org");
  EXPECT_EQ(model.index(0, 0).data(desktop::VaultModel::ROLE_USERNAME).toString(), "ann");
  EXPECT_EQ(model.index(0, 0).data().toString(), "example.com");
  EXPECT_FALSE(model.flags(model.index(0, 0)) & Qt::ItemIsEditable);
  EXPECT_TRUE(model.flags(model.index(0, 0)) & Qt::ItemIsSelectable);
}

}  // namespace
