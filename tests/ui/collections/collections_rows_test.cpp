/*
 * Turns vault JSON into collection records and sites per collection id, then checks how row texts
 * and tags are written and read back. The snapshot tests pass a vault and a SiteNames to
 * collections_snapshot_of; one test reuses the same SiteNames over several vaults, because
 * remembered names must not outlive a change of domain. The row-text tests go from name and count
 * to text and back, so the two directions have to change together.
 */
#include "ui_qt/collections/collection_rows.hpp"

#include <gtest/gtest.h>

#include "support/case_name.hpp"
#include "ui_qt/collections/collection_row_text.hpp"

namespace {

using corvane::Json;
using desktop::CollectionRecord;
using Members = QHash<QString, QStringList>;

// The ids go in unchecked: {"c"} makes a list, while a bare "c" stays a string and gives the
// malformed no-list.org entry.
Json with_collections(Json entry, Json ids) {
  entry["collections"] = std::move(ids);
  return entry;
}

Json entry(const std::string& domain, const std::string& password = "pw") {
  return Json{{"domain", domain}, {"username", "u"}, {"password", password}};
}

// What the tree is built from: the records in order, and each collection's distinct sites.
struct SnapshotCase {
  std::string name;
  Json vault;
  std::vector<CollectionRecord> collections;
  // The hash has no order, but its lists do, so a case must give the sites already sorted.
  Members members;
};

class CollectionsSnapshotTest : public testing::TestWithParam<SnapshotCase> {};

TEST_P(CollectionsSnapshotTest, RecordsInOrderAndSitesByCodePoint) {
  desktop::SiteNames names;
  const desktop::CollectionsSnapshot snapshot =
      desktop::collections_snapshot_of(GetParam().vault, names);
  EXPECT_EQ(snapshot.collections, GetParam().collections);
  EXPECT_EQ(snapshot.members, GetParam().members);
}

INSTANTIATE_TEST_SUITE_P(
    Collections, CollectionsSnapshotTest,
    testing::Values(
        SnapshotCase{"not_a_vault", Json::array(), {}, {}},
        SnapshotCase{"no_collections", Json{{"entries", Json::array({entry("a.com")})}}, {}, {}},
        SnapshotCase{"names_trimmed_or_unnamed",
                     Json{{"collections", Json::array({Json{{"id", "b"}, {"name", " Later "}},
                                                       Json{{"id", "a"}, {"name", "  "}},
                                                       Json{{"name", "No id"}}})}},
                     {{"b", "Later"}, {"a", "(unnamed)"}, {"", "No id"}},
                     {}},
        SnapshotCase{
            "sites_reduced_distinct_and_sorted",
            Json{{"entries", Json::array({with_collections(entry("www.zeta.com"), {"c"}),
                                          with_collections(entry(" Alpha.com "), {"c"}),
                                          with_collections(entry("login.zeta.com"), {"c"}),
                                          with_collections(entry("\xc3\xa9t\xc3\xa9.fr"), {"c"}),
                                          with_collections(entry("beta.co.uk", ""), {"c", "d"})})}},
            {},
            Members{{"c", {"alpha.com", "beta.co.uk", "zeta.com", "\u00e9t\u00e9.fr"}},
                    {"d", {"beta.co.uk"}}}},
        SnapshotCase{
            "odd_entries_skipped_alone",
            Json{{"entries", Json::array({"not an entry", with_collections(entry("  "), {"c"}),
                                          with_collections(Json{{"domain", 7}}, {"c"}),
                                          with_collections(entry("kept.org"), {"", 5, "c"}),
                                          with_collections(entry("no-list.org"), "c")})}},
            {},
            Members{{"c", {"kept.org"}}}}),
    test_support::CaseName());

TEST(CollectionsSnapshot, RemembersSitesOnlyWhileTheEntryKeepsItsDomain) {
  desktop::SiteNames names;
  // Captured by reference, so what one call remembers is there for the next.
  const auto sites_in = [&names](const std::vector<std::string>& domains) {
    Json entries = Json::array();
    for (const std::string& domain : domains) {
      entries.push_back(with_collections(entry(domain), {"c"}));
    }
    return desktop::collections_snapshot_of(Json{{"entries", entries}}, names).members_of("c");
  };
  EXPECT_EQ(sites_in({"www.a.com", "b.org"}), QStringList({"a.com", "b.org"}));
  EXPECT_EQ(sites_in({"x.c.net", "www.a.com", "b.org"}), QStringList({"a.com", "b.org", "c.net"}));
  EXPECT_EQ(sites_in({"www.a.com"}), QStringList({"a.com"}));
  EXPECT_EQ(sites_in({"  "}), QStringList());
}

// The name of a collection row comes back from its text, whatever the name holds.
struct RowTextCase {
  std::string name;
  QString collection_name;
  qsizetype count;
  QString text;
  // The count part keeps its brackets, as in "[2]".
  std::optional<desktop::NameAndCount> split;
};

class CollectionsRowTextTest : public testing::TestWithParam<RowTextCase> {};

TEST_P(CollectionsRowTextTest, NameBeforeTheLastCountOpener) {
  const RowTextCase& c = GetParam();
  const QString text = desktop::collection_row_text(c.collection_name, c.count);
  EXPECT_EQ(text, c.text);
  EXPECT_EQ(desktop::name_of_row_text(text), c.collection_name);
  EXPECT_EQ(desktop::split_count(text), c.split);
}

// The split is at the last two blanks and bracket, so "Team  [A]  [12]" gives back "Team  [A]".
// Filling in the count with a second QString::arg after the name would turn "50%1 off" into "500
// off".
INSTANTIATE_TEST_SUITE_P(
    Collections, CollectionsRowTextTest,
    testing::Values(RowTextCase{"plain", "Work", 2, "Work  [2]",
                                desktop::NameAndCount{"Work", "[2]"}},
                    RowTextCase{"name_holding_the_opener", "Team  [A]", 12, "Team  [A]  [12]",
                                desktop::NameAndCount{"Team  [A]", "[12]"}},
                    RowTextCase{"placeholder_in_name", "50%1 off", 0, "50%1 off  [0]",
                                desktop::NameAndCount{"50%1 off", "[0]"}}),
    test_support::CaseName());

// Without a count the whole text, trimmed, is the name. One blank before the bracket, or no
// closing bracket, makes no count.
TEST(CollectionsRowText, TextWithoutACountIsNotSplit) {
  EXPECT_EQ(desktop::name_of_row_text("  bare  "), "bare");
  EXPECT_EQ(desktop::split_count("bare [1]"), std::nullopt);
  EXPECT_EQ(desktop::split_count("open  [1"), std::nullopt);
}

TEST(CollectionsRowText, TagsCarryTheIdOrTheSite) {
  EXPECT_EQ(desktop::collection_tag("c1"), "col:c1");
  EXPECT_EQ(desktop::site_tag("a.com"), "dom:a.com");
  // The prefix alone is enough: a record without an id has the empty id.
  EXPECT_TRUE(desktop::is_collection_tag("col:"));
  EXPECT_FALSE(desktop::is_collection_tag("dom:a.com"));
  EXPECT_TRUE(desktop::is_site_tag("dom:a.com"));
  EXPECT_EQ(desktop::tag_value("dom:a.com"), "a.com");
  EXPECT_EQ(desktop::tag_value("col:"), "");
}

TEST(CollectionsRowText, ScreenReadersHearNameCountAndCollection) {
  EXPECT_EQ(desktop::collection_accessible_text("Work", 1), "Work, 1 site");
  EXPECT_EQ(desktop::collection_accessible_text("Work", 3), "Work, 3 sites");
  EXPECT_EQ(desktop::site_accessible_text("a.com", "Work"), "a.com in Work");
}

}  // namespace
