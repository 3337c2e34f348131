/*
 * Drives the collections tab through its tree and its rail of buttons: rows, layout, armed modes,
 * rebuilds, focus and clicks. Most tests use the fixture's window and depend on its sample vault,
 * where c1 and c2 share example.com and c3 is empty. Rows are found by collection id or site, not
 * by position. The current row may be cleared some time after a click, so tests wait for that in
 * the event loop. The site-opening tests build a second tab with a faked opener, sharing the
 * window's toasts and vault view.
 */
#include "ui_qt/collections/collections_tab.hpp"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

#include "support/case_name.hpp"
#include "ui/collections/collections_fixture.hpp"
#include "ui_qt/browser/site_opener.hpp"

namespace {

using corvane::Json;
using desktop::CollectionsTab;
using test_support::child;
using test_support::process_events_until;

class CollectionsTabTest : public test_support::CollectionsWindow {};

// Direct children in display order, so a comparison also checks the sorting.
QStringList children_of(const QTreeWidgetItem& row) {
  QStringList texts;
  for (int i = 0; i < row.childCount(); ++i) texts << row.child(i)->text(0);
  return texts;
}

TEST_F(CollectionsTabTest, OneRowPerCollectionWithItsSitesBeneath) {
  // Fatal on a mismatch, because topLevelItem() returns null past the end and the next lines
  // dereference it.
  ASSERT_EQ(tree().topLevelItemCount(), 3);
  const QStringList texts = {tree().topLevelItem(0)->text(0), tree().topLevelItem(1)->text(0),
                             tree().topLevelItem(2)->text(0)};
  EXPECT_EQ(texts, QStringList({"Work  [2]", "Team  [A]  [2]", "Empty  [0]"}));
  // Two logins of one site make one row; a site in two collections shows under both.
  EXPECT_EQ(children_of(collection("c1")), QStringList({"example.com", "other.org"}));
  EXPECT_EQ(children_of(collection("c2")), QStringList({"example.com", "nopass.net"}));
  EXPECT_EQ(collection("c3").childCount(), 0);

  // Tags come from the id or the site, so a name such as "Team  [A]", which looks like it holds a
  // count, cannot confuse them.
  EXPECT_EQ(desktop::row_tag(collection("c2")), "col:c2");
  EXPECT_EQ(desktop::row_tag(site("c2", "nopass.net")), "dom:nopass.net");
  EXPECT_EQ(collection("c2").data(0, Qt::AccessibleTextRole), "Team  [A], 2 sites");
  EXPECT_EQ(site("c2", "nopass.net").data(0, Qt::AccessibleTextRole), "nopass.net in Team  [A]");
}

TEST_F(CollectionsTabTest, LaidOutAsATreeOfBubblesBesideTheRail) {
  EXPECT_TRUE(tree().isHeaderHidden());
  // With no indentation and no branch arrows, a click on the row itself has to open it.
  EXPECT_EQ(tree().indentation(), 0);
  EXPECT_FALSE(tree().rootIsDecorated());
  EXPECT_TRUE(tree().uniformRowHeights());
  // Without tracking, Qt sends mouse moves only while a button is held, and the view could not
  // follow a hovering pointer.
  EXPECT_TRUE(tree().hasMouseTracking());
  EXPECT_EQ(tree().selectionMode(), QAbstractItemView::SingleSelection);
  EXPECT_EQ(tree().visualItemRect(&collection("c1")).height(),
            desktop::CollectionsBubbleDelegate::ROW_HEIGHT);
  EXPECT_NE(qobject_cast<desktop::CollectionsBubbleDelegate*>(tree().itemDelegateForColumn(0)),
            nullptr);

  auto* rail = tab().findChild<QWidget*>("RailCard");
  ASSERT_NE(rail, nullptr);
  const int wanted = CollectionsTab::rail_width(window->font());
  EXPECT_EQ(rail->width(), wanted);
  // The scroll area must be at least as wide as the card, or the card would be cut off at the
  // side.
  EXPECT_EQ(tab().findChild<QScrollArea*>()->minimumWidth(), wanted);
  // The hint and the Cancel in the rail, by the names of their styles.
  EXPECT_TRUE(child<QLabel>(*rail, "RowHint").text().isEmpty());
  EXPECT_TRUE(child<QPushButton>(*rail, "DangerCancel").isHidden());
}

TEST_F(CollectionsTabTest, RailGrowsWithTheFontButNeverBelowItsMinimum) {
  QFont small = window->font();
  small.setPointSize(6);
  EXPECT_EQ(CollectionsTab::rail_width(small), CollectionsTab::MIN_RAIL_WIDTH);
  QFont large = window->font();
  large.setPointSize(40);
  // The expected width is measured, not written as a number, because it depends on the font in
  // use. The 48 is added to the advance of the label, and the result counts once it exceeds
  // MIN_RAIL_WIDTH.
  EXPECT_EQ(CollectionsTab::rail_width(large),
            QFontMetrics(large).horizontalAdvance("Add site to collection") + 48);
  EXPECT_GT(CollectionsTab::rail_width(large), CollectionsTab::MIN_RAIL_WIDTH);
}

TEST_F(CollectionsTabTest, ModesArmTheNextClickAndEscapeOrCancelDisarms) {
  struct Mode {
    const char* button;
    QString hint;
    // Takes the mode back by one of two routes, both of which must leave the same state: no hint
    // and a hidden Cancel.
    std::function<void()> disarm;
  };
  const std::vector<Mode> modes = {
      {"RenameCollectionButton", "Rename mode: click a collection to rename it.",
       [this] { window->clear_modes(); }},  // what Escape runs
      {"DeleteCollectionButton", "Delete mode: click a collection to delete it.",
       [this] { button("DangerCancel").click(); }}};
  for (const Mode& m : modes) {
    button(m.button).click();
    EXPECT_EQ(mode_hint(), m.hint);
    EXPECT_FALSE(button("DangerCancel").isHidden());
    // Arming a mode leaves the four buttons enabled, the pressed one included, so the user can go
    // straight to another action.
    for (const char* name : {"NewCollectionButton", "RenameCollectionButton",
                             "DeleteCollectionButton", "AddToCollectionButton"}) {
      EXPECT_TRUE(button(name).isEnabled()) << name;
    }
    m.disarm();
    EXPECT_TRUE(mode_hint().isEmpty());
    EXPECT_TRUE(button("DangerCancel").isHidden());
  }
}

TEST_F(CollectionsTabTest, ARebuildKeepsOpenCollectionsTheCurrentRowAndTheScroll) {
  Json vault = sample_vault();
  // Thirty more rows make the tree taller than its viewport; without them there would be no scroll
  // position to keep.
  for (int i = 0; i < 30; ++i) {
    const std::string id = "more" + std::to_string(i);
    vault["collections"].push_back(Json{{"id", id}, {"name", "More " + std::to_string(i)}});
    // Entry 2 has to be the other.org login, since that site is looked up under more20 below.
    vault["entries"][2]["collections"].push_back(id);
  }
  install(vault);
  collection("more20").setExpanded(true);
  collection("c1").setExpanded(true);
  // Making a row current can scroll the view, so the scroll position is set after this.
  tree().setCurrentItem(&site("more20", "other.org"));
  // Half way, so that a jump to the top or the bottom cannot pass for a kept position.
  const int scroll = tree().verticalScrollBar()->maximum() / 2;
  ASSERT_GT(scroll, 0);
  tree().verticalScrollBar()->setValue(scroll);

  tab()._reload_collections();

  // Row order, not the order of opening: more20 was opened first.
  EXPECT_EQ(tree().expanded_ids(), QStringList({"c1", "more20"}));
  ASSERT_NE(tree().currentItem(), nullptr);
  // The site is looked up again here, so no item pointer from before the rebuild is used.
  EXPECT_EQ(tree().currentItem(), &site("more20", "other.org"));
  EXPECT_EQ(tree().verticalScrollBar()->value(), scroll);
}

// A focus names the row to make current and opens its collection.
struct FocusCase {
  std::string name;
  QString focus_cid;
  // Empty when the collection row itself is the target.
  QString focus_dom;
  QString current_tag;
  QString current_parent;  // empty for a collection row
};

// WithParamInterface adds the parameter without a second testing::Test base, which TestWithParam
// would bring in beside the fixture's own.
class CollectionsFocusTest : public test_support::CollectionsWindow,
                             public testing::WithParamInterface<FocusCase> {};

TEST_P(CollectionsFocusTest, SelectsTheRowAndOpensItsCollection) {
  const FocusCase& c = GetParam();
  // Starts on a row that no case asks for, so the focus has to move.
  tree().setCurrentItem(&collection("c3"));
  tab()._reload_collections(c.focus_cid, c.focus_dom);
  const QTreeWidgetItem* current = tree().currentItem();
  ASSERT_NE(current, nullptr);
  EXPECT_EQ(desktop::row_tag(*current), c.current_tag);
  // A null QString compares equal to the "" given for collection rows.
  EXPECT_EQ(current->parent() != nullptr ? desktop::row_tag(*current->parent()) : QString(),
            c.current_parent);
  EXPECT_TRUE(collection(c.focus_cid).isExpanded());
  EXPECT_TRUE(current->isSelected());
}

INSTANTIATE_TEST_SUITE_P(
    Collections, CollectionsFocusTest,
    testing::Values(
        FocusCase{"collection_alone", "c2", "", "col:c2", ""},
        FocusCase{"site_in_its_collection", "c1", "other.org", "dom:other.org", "col:c1"},
        // The site also sits in an earlier collection; the one asked for wins.
        FocusCase{"site_in_two_collections", "c2", "example.com", "dom:example.com", "col:c2"}),
    test_support::CaseName());

TEST_F(CollectionsTabTest, AClickOnACollectionOpensAndClosesIt) {
  // The reference is used for both clicks, so opening and closing must not rebuild the tree.
  QTreeWidgetItem& work = collection("c1");
  QTest::mouseClick(tree().viewport(), Qt::LeftButton, {}, centre_of(work));
  EXPECT_TRUE(work.isExpanded());
  ASSERT_TRUE(process_events_until([&] { return tree().currentItem() == nullptr; }));
  EXPECT_TRUE(tree().selectedItems().isEmpty());
  QTest::mouseClick(tree().viewport(), Qt::LeftButton, {}, centre_of(work));
  EXPECT_FALSE(work.isExpanded());
}

TEST_F(CollectionsTabTest, AnArmedClickOnASiteOnlyWarns) {
  // A site row has no place on screen to click until its collection is open.
  collection("c1").setExpanded(true);
  button("DeleteCollectionButton").click();
  QTest::mouseClick(tree().viewport(), Qt::LeftButton, {}, centre_of(site("c1", "other.org")));
  EXPECT_TRUE(toast_texts().contains("Click a collection name (not a site)."));
  EXPECT_EQ(mode_hint(), "Delete mode: click a collection to delete it.");  // still armed
  // The armed mode takes the click before the site could be opened.
  EXPECT_TRUE(harness.started->empty());
}

// A click on a site row opens it through the site opener, Chrome first.
struct OpenCase {
  std::string name;
  bool chrome_installed;
  bool default_handler_takes_it;
  // Command lines expected from the starter, program first; empty when no program is to be run.
  std::vector<std::vector<std::string>> started;
  QString toast;
  bool use_recorded;
};

class CollectionsOpenSiteTest : public test_support::CollectionsWindow,
                                public testing::WithParamInterface<OpenCase> {};

TEST_P(CollectionsOpenSiteTest, OpensTheSiteAndRecordsTheUse) {
  const OpenCase& c = GetParam();
  std::vector<std::vector<std::string>> started;
  desktop::ChromeLookup lookup;
  lookup.platform = corvane::Platform::Linux;
  // Only "chromium" is ever found, which makes the expected program the same on every machine.
  lookup.on_path = [&c](const std::string& name) {
    return c.chrome_installed && name == "chromium";
  };
  // Both ways of opening are faked: the starter records its command line, and the default handler
  // just answers whether it took the address.
  const desktop::SiteOpener opener(
      harness.engine(),
      [&started](const std::vector<std::string>& line) { started.push_back(line); },
      [&c](const std::string&) { return c.default_handler_takes_it; }, lookup);
  desktop::VaultView& view = test_support::vault_view_of(*window);
  // Toasts and view belong to the window, so the fixture's helpers see what this tab does. The
  // opener is declared earlier and therefore outlives the tab.
  CollectionsTab own(harness.engine(), test_support::toasts_of(*window), view, opener);
  auto& own_tree = child<desktop::CollectionsTree>(own, "CollectionsTree");
  own_tree.collection_row("c1")->setExpanded(true);
  own_tree.setCurrentItem(own_tree.site_row("other.org", "c1"));

  // This tab is not shown, so the handler is called directly with the index instead of through a
  // mouse click.
  own._on_col_tree_clicked(own_tree.currentIndex());

  EXPECT_EQ(started, c.started);
  // Announced before the outcome is known, so it appears in the failing case too.
  EXPECT_TRUE(toast_texts().contains("Opening other.org…"));
  if (!c.toast.isEmpty()) {
    EXPECT_TRUE(toast_texts().contains(c.toast));
  }
  // A failed opening must not count as a use.
  EXPECT_EQ(view.last_used().last_used("other.org") > 0, c.use_recorded);
  // The row is released after a failure as well, so the same site can be clicked again.
  ASSERT_TRUE(process_events_until([&] { return own_tree.currentItem() == nullptr; }));
}

// In the Chrome case the default handler would refuse, so success there can come only from the
// started program.
INSTANTIATE_TEST_SUITE_P(
    Collections, CollectionsOpenSiteTest,
    testing::Values(
        OpenCase{"in_chrome", true, false, {{"chromium", "https://other.org"}}, "", true},
        OpenCase{"with_the_default_handler", false, true, {}, "", true},
        OpenCase{"nowhere", false, false, {}, "Failed to open site.", false}),
    test_support::CaseName());

}  // namespace
