/*
 * Covers taking a site out of a collection by the mark on its row, by the Delete key, and by
 * calling the tab's remove action directly. Mouse events are sent to the tree's viewport; those on
 * the mark are consumed before the view sees them, while a click elsewhere on the row opens the
 * site. Questions are answered No, so these tests look at what is asked and at what must stay
 * unchanged. The last table hands the action rows that are not a site within a collection and
 * expects a toast instead of a question.
 */
#include <gtest/gtest.h>

#include "support/case_name.hpp"
#include "ui/collections/collections_fixture.hpp"
#include "ui/modal_answers.hpp"

namespace {

using corvane::Json;
using desktop::CollectionsBubbleDelegate;
using test_support::answer_box;
using test_support::BoxSeen;
using test_support::ModalAnswers;
using test_support::process_events_until;

class CollectionsRemoveMarkTest : public test_support::CollectionsWindow {
 protected:
  // Both collections are opened up front, because a row in a collapsed one has an empty rectangle
  // and so no point to aim at.
  CollectionsRemoveMarkTest() {
    collection("c1").setExpanded(true);
    collection("c2").setExpanded(true);
  }

  // Call it only while the window is open: closing takes the delegate off column 0, and there
  // would be nothing to dereference.
  CollectionsBubbleDelegate& delegate() {
    return *qobject_cast<CollectionsBubbleDelegate*>(tree().itemDelegateForColumn(0));
  }
};

TEST_F(CollectionsRemoveMarkTest, TheMarkFollowsTheMouseAcrossSiteRows) {
  QTreeWidgetItem& other = site("c1", "other.org");
  send_mouse(QEvent::MouseMove, centre_of(other));
  EXPECT_EQ(delegate().hover_index(), index_of(other));
  send_mouse(QEvent::MouseMove, centre_of(collection("c2")));
  // Collection rows are tracked as well, not only sites.
  EXPECT_EQ(delegate().hover_index(), index_of(collection("c2")));
  QEvent leave(QEvent::Leave);
  // No move event arrives once the mouse is outside, so without this one the last row would stay
  // hovered.
  QApplication::sendEvent(tree().viewport(), &leave);
  EXPECT_FALSE(delegate().hover_index().isValid());
}

TEST_F(CollectionsRemoveMarkTest, PressAndReleaseOnTheMarkAreConsumedAndAskFirst) {
  const Json before = on_disk();
  QTreeWidgetItem& other = site("c1", "other.org");
  // The move comes first, as with a real mouse, so that the row is already hovered when the press
  // arrives.
  send_mouse(QEvent::MouseMove, mark_of(other));
  BoxSeen asked;
  {
    ModalAnswers answers({answer_box(asked, "No")});
    // The press has to be consumed too, not just the release that asks: if it reached the view,
    // the row would become current and the checks below would fail.
    EXPECT_TRUE(send_mouse(QEvent::MouseButtonPress, mark_of(other), Qt::LeftButton));
    EXPECT_TRUE(send_mouse(QEvent::MouseButtonRelease, mark_of(other), Qt::LeftButton));
  }
  EXPECT_EQ(asked.title, "Remove site");
  EXPECT_EQ(asked.text, "Remove \"other.org\" from \"Work\"?");
  EXPECT_EQ(asked.icon, QMessageBox::Question);
  // The view never saw the click: nothing selected, nothing opened, nothing changed.
  EXPECT_EQ(tree().currentItem(), nullptr);
  EXPECT_TRUE(tree().selectedItems().isEmpty());
  EXPECT_TRUE(harness.started->empty());
  EXPECT_EQ(on_disk(), before);
}

TEST_F(CollectionsRemoveMarkTest, OnlyALeftReleaseAsks) {
  QTreeWidgetItem& other = site("c1", "other.org");
  ModalAnswers none({});  // fails on any question
  EXPECT_TRUE(send_mouse(QEvent::MouseButtonPress, mark_of(other), Qt::RightButton));
  EXPECT_TRUE(send_mouse(QEvent::MouseButtonRelease, mark_of(other), Qt::RightButton));
  EXPECT_EQ(tree().currentItem(), nullptr);  // consumed all the same
}

TEST_F(CollectionsRemoveMarkTest, ElsewhereOnTheRowTheClickOpensTheSite) {
  // The centre lies to the left of the mark's box at the right end, so this click passes through
  // to the view.
  QTest::mouseClick(tree().viewport(), Qt::LeftButton, {}, centre_of(site("c1", "other.org")));
  ASSERT_EQ(harness.started->size(), 1u);
  // The fixture puts a "chromium" on PATH, which settles the program name; the harness records the
  // command line without running it. The row holds a bare domain, and the https scheme is added on
  // opening.
  EXPECT_EQ(harness.started->back(), std::vector<std::string>({"chromium", "https://other.org"}));
  EXPECT_TRUE(toast_texts().contains("Opening other.org…"));
  // Opening a site also records when it was last used.
  EXPECT_GT(test_support::vault_view_of(*window).last_used().last_used("other.org"), 0.0);
  // The current row may be dropped on a later turn of the event loop, so this waits instead of
  // checking at once.
  ASSERT_TRUE(process_events_until([&] { return tree().currentItem() == nullptr; }));
}

TEST_F(CollectionsRemoveMarkTest, AfterTheWindowClosesTheMarkNoLongerWatches) {
  // Taken before the close, because delegate() looks at column 0, which is empty afterwards. The
  // delegate object itself has to outlive the close, since its hover index is read at the end.
  CollectionsBubbleDelegate& mark = delegate();
  window->close();
  EXPECT_EQ(tree().itemDelegateForColumn(0), nullptr);
  send_mouse(QEvent::MouseMove, centre_of(site("c1", "other.org")));
  EXPECT_FALSE(mark.hover_index().isValid());
}

using Bend = std::function<void(test_support::CollectionsWindow&)>;

// The Delete key on the current site row asks what the mark asks, naming the collection by
// the name part of its row.
struct QuestionCase {
  std::string name;
  QString collection_id;
  QString dom;
  // Runs before the site is looked up and made current; an empty function is skipped.
  Bend bend;
  QString question;
};

class CollectionsRemoveQuestionTest : public CollectionsRemoveMarkTest,
                                      public testing::WithParamInterface<QuestionCase> {};

TEST_P(CollectionsRemoveQuestionTest, TheDeleteKeyAsksAboutTheCurrentSite) {
  const QuestionCase& c = GetParam();
  if (c.bend) c.bend(*this);
  // The key acts on the current row of the tree, so focus and current row are both set before it
  // is pressed.
  tree().setFocus();
  tree().setCurrentItem(&site(c.collection_id, c.dom));
  BoxSeen asked;
  {
    ModalAnswers answers({answer_box(asked, "No")});
    QTest::keyClick(&tree(), Qt::Key_Delete);
  }
  EXPECT_EQ(asked.title, "Remove site");
  EXPECT_EQ(asked.text, c.question);
}

// The row of c2 reads "Team  [A]  [2]", so the name must be cut at the last "  [": cutting at the
// first would ask about "Team". A row reading just "  [2]" leaves an empty name, and the question
// then says "collection".
INSTANTIATE_TEST_SUITE_P(Collections, CollectionsRemoveQuestionTest,
                         testing::Values(QuestionCase{"plain_name",
                                                      "c1",
                                                      "example.com",
                                                      {},
                                                      "Remove \"example.com\" from \"Work\"?"},
                                         QuestionCase{"name_holding_the_count_opener",
                                                      "c2",
                                                      "nopass.net",
                                                      {},
                                                      "Remove \"nopass.net\" from \"Team  [A]\"?"},
                                         QuestionCase{"row_without_a_name", "c1", "other.org",
                                                      [](test_support::CollectionsWindow& w) {
                                                        w.collection("c1").setText(0, "  [2]");
                                                      },
                                                      "Remove \"other.org\" from \"collection\"?"}),
                         test_support::CaseName());

// What the remove action says when the row is not a site within a collection.
struct RefusalCase {
  std::string name;
  // Bends the tree and gives the row to act on (an invalid index: the current row, if any).
  std::function<QModelIndex(test_support::CollectionsWindow&)> row;
  QString toast;
};

class CollectionsRemoveRefusalTest : public CollectionsRemoveMarkTest,
                                     public testing::WithParamInterface<RefusalCase> {};

TEST_P(CollectionsRemoveRefusalTest, SaysWhyAndChangesNothing) {
  const Json before = on_disk();
  {
    ModalAnswers none({});  // fails on any question
    tab()._on_colsite_remove_clicked(GetParam().row(*this));
  }
  EXPECT_TRUE(toast_texts().contains(GetParam().toast)) << toast_texts().join("|").toStdString();
  EXPECT_EQ(on_disk(), before);
}

using Window = test_support::CollectionsWindow;

// A row's kind is told by the tag under ROW_TAG_ROLE: "dom:" before a site, "col:" before a
// collection id. The cases go from no row at all, through rows that are not a usable site, to
// sites whose parent is missing or has a bad tag, each with the message for its case.
INSTANTIATE_TEST_SUITE_P(
    Collections, CollectionsRemoveRefusalTest,
    testing::Values(
        RefusalCase{"no_row", [](Window&) { return QModelIndex(); }, "Select a site first."},
        RefusalCase{"collection_row", [](Window& w) { return w.index_of(w.collection("c1")); },
                    "Click the × next to a site (not a collection)."},
        RefusalCase{"current_collection_row",
                    [](Window& w) {
                      // The invalid index makes the action fall back to this current row, so the
                      // answer is the same as for a collection row passed directly.
                      w.tree().setCurrentItem(&w.collection("c3"));
                      return QModelIndex();
                    },
                    "Click the × next to a site (not a collection)."},
        RefusalCase{"blank_site",
                    [](Window& w) {
                      QTreeWidgetItem& row = w.site("c1", "other.org");
                      // The prefix still marks the row as a site, but only blanks follow it.
                      row.setData(0, desktop::ROW_TAG_ROLE, "dom:  ");
                      return w.index_of(row);
                    },
                    "Bad site row."},
        RefusalCase{"site_outside_any_collection",
                    [](Window& w) {
                      // takeChild gives up the tree's ownership of the row, and addTopLevelItem
                      // hands it back; in between, nothing else would delete it. At the top level
                      // the site has no parent to be removed from.
                      QTreeWidgetItem* row = w.collection("c1").takeChild(1);
                      w.tree().addTopLevelItem(row);
                      return w.index_of(*row);
                    },
                    "Select a collection first."},
        RefusalCase{"parent_not_a_collection",
                    [](Window& w) {
                      QTreeWidgetItem& work = w.collection("c1");
                      // The site still hangs under this row, but without the "col:" prefix the
                      // parent no longer counts as a collection.
                      work.setData(0, desktop::ROW_TAG_ROLE, "x:c1");
                      return w.index_of(*work.child(1));
                    },
                    "Bad collection row."},
        RefusalCase{"blank_collection_id",
                    [](Window& w) {
                      QTreeWidgetItem& work = w.collection("c1");
                      // The prefix is right and only the id is blank, which gets a message of its
                      // own.
                      work.setData(0, desktop::ROW_TAG_ROLE, "col: ");
                      return w.index_of(*work.child(1));
                    },
                    "Bad collection id."}),
    test_support::CaseName());

}  // namespace
