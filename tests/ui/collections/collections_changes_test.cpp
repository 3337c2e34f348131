/*
 * Works the buttons of the Collections tab as a user would, then compares the decrypted vault
 * file, the tree and the toasts with what each action should leave. The dialogs are modal, so a
 * test hands its answers to a ModalAnswers object before the click that opens them, and keeps that
 * object in an inner block around the click. Rename and delete take two clicks: the button arms a
 * mode, and a click on a collection row then acts on that row and disarms it. Adding a site goes
 * through a dialog of its own, whose checks have a separate table.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QInputDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>

#include "support/case_name.hpp"
#include "ui/collections/collections_fixture.hpp"
#include "ui/modal_answers.hpp"
#include "ui_qt/dialogs/add_to_collection_dialog.hpp"

namespace {

using corvane::Json;
using desktop::AddToCollectionDialog;
using test_support::answer_box;
using test_support::BoxSeen;
using test_support::child;
using test_support::click;
using test_support::ModalAnswers;
using test_support::on;

class CollectionsChangesTest : public test_support::CollectionsWindow {
 protected:
  // The names of the collection records on disk, in order.
  std::vector<std::string> names_on_disk() const {
    std::vector<std::string> names;
    // Kept in a local because on_disk returns by value: before C++23, a loop straight over a
    // member of that temporary would run on a destroyed document.
    const Json vault = on_disk();
    for (const Json& record : vault["collections"]) names.push_back(record["name"]);
    return names;
  }

  // Answers a text prompt, after checking what it asked.
  static ModalAnswers::Step answer_prompt(const QString& title, const QString& label,
                                          const QString& shown, const QString& typed) {
    // Captures by value, because the step runs when the prompt opens, after answer_prompt has
    // returned.
    return on<QInputDialog>([=](QInputDialog& d) {
      EXPECT_EQ(d.windowTitle(), title);
      EXPECT_EQ(d.labelText(), label);
      EXPECT_EQ(d.textValue(), shown);
      d.setTextValue(typed);
      d.accept();
    });
  }

  static ModalAnswers::Step cancel_prompt() {
    return on<QInputDialog>([](QInputDialog& d) { d.reject(); });
  }

  QStringList vault_list_domains() { return test_support::vault_list_domains(*window); }
};

// "New": the name typed decides whether a collection is added.
struct CreateCase {
  std::string name;
  std::optional<QString> typed;  // none: cancelled
  // The sample vault starts with three collections, so a case that adds nothing expects just those
  // three.
  std::vector<std::string> names;
  QString toast;  // empty: none expected
};

class CollectionsCreateTest : public CollectionsChangesTest,
                              public testing::WithParamInterface<CreateCase> {};

TEST_P(CollectionsCreateTest, AddsACollectionUnlessTheNameIsEmptyOrTaken) {
  const CreateCase& c = GetParam();
  {
    ModalAnswers answers(
        {c.typed ? answer_prompt("New collection", "Name:", "", *c.typed) : cancel_prompt()});
    button("NewCollectionButton").click();
  }
  EXPECT_EQ(names_on_disk(), c.names);
  // The toast is looked up only when the case names one; otherwise the names on disk carry the
  // check.
  if (!c.toast.isEmpty()) {
    EXPECT_TRUE(toast_texts().contains(c.toast));
  }
  QStringList rows;
  for (int i = 0; i < tree().topLevelItemCount(); ++i) rows << tree().topLevelItem(i)->text(0);
  // The tree needs one top-level row for each record on disk: four after an add, three otherwise.
  EXPECT_EQ(rows.size(), static_cast<qsizetype>(c.names.size()));
}

INSTANTIATE_TEST_SUITE_P(
    Collections, CollectionsCreateTest,
    testing::Values(CreateCase{"new_name_trimmed",
                               " Travel ",
                               {"Work", "Team  [A]", "Empty", "Travel"},
                               "Collection created."},
                    CreateCase{"existing_name", "Work", {"Work", "Team  [A]", "Empty"}, ""},
                    CreateCase{
                        "blank", "   ", {"Work", "Team  [A]", "Empty"}, "Name cannot be empty."},
                    CreateCase{"cancelled", std::nullopt, {"Work", "Team  [A]", "Empty"}, ""}),
    test_support::CaseName());

TEST_F(CollectionsChangesTest, RenameArmedThenClickedRenamesThatCollection) {
  {
    ModalAnswers answers(
        {answer_prompt("Rename \"Team  [A]\"", "New name:", "Team  [A]", "  Team B ")});
    // This click opens no prompt yet; the title answered above can only be known once the row is
    // clicked.
    button("RenameCollectionButton").click();
    QTest::mouseClick(tree().viewport(), Qt::LeftButton, {}, centre_of(collection("c2")));
  }
  EXPECT_EQ(names_on_disk(), std::vector<std::string>({"Work", "Team B", "Empty"}));
  // A row's text is the name, two spaces and a count in brackets: c2 holds example.com and
  // nopass.net, hence 2.
  EXPECT_EQ(collection("c2").text(0), "Team B  [2]");
  // Nothing in this test expands c2, so the rename has to leave it open.
  EXPECT_TRUE(collection("c2").isExpanded());
  EXPECT_TRUE(toast_texts().contains("Collection renamed."));
  EXPECT_TRUE(mode_hint().isEmpty());  // disarmed
}

TEST_F(CollectionsChangesTest, RenameCancelledOrBlankChangesNothingAndDisarms) {
  const Json before = on_disk();
  // The step is taken by value because elements of an initializer list are const; only a copy can
  // be moved from.
  for (ModalAnswers::Step step :
       {cancel_prompt(), answer_prompt("Rename \"Work\"", "New name:", "Work", "  ")}) {
    {
      ModalAnswers answers({std::move(step)});
      // Each round arms the mode afresh, since the round before it ended disarmed.
      button("RenameCollectionButton").click();
      QTest::mouseClick(tree().viewport(), Qt::LeftButton, {}, centre_of(collection("c1")));
    }
    // Comparing the whole document also catches a stray change to an entry, not just a changed
    // name.
    EXPECT_EQ(on_disk(), before);
    EXPECT_TRUE(mode_hint().isEmpty());  // disarmed
  }
}

TEST_F(CollectionsChangesTest, DeleteKeepsTheEntriesAndDropsOnlyThatCollection) {
  BoxSeen asked;
  {
    ModalAnswers answers({answer_box(asked, "Yes")});
    button("DeleteCollectionButton").click();
    QTest::mouseClick(tree().viewport(), Qt::LeftButton, {}, centre_of(collection("c1")));
  }
  EXPECT_EQ(asked.title, "Delete collection");
  EXPECT_EQ(asked.text, "Delete collection \"Work\"? (entries remain in vault)");
  EXPECT_EQ(names_on_disk(), std::vector<std::string>({"Team  [A]", "Empty"}));
  // This entry was in c1 and c2 and loses only the id of the deleted collection.
  EXPECT_EQ(memberships_on_disk("example.com"), Json::array({Json::array({"c2"})}));
  // An entry left in no collection keeps an empty list; a missing member would show up here as
  // null.
  EXPECT_EQ(memberships_on_disk("other.org"), Json::array({Json::array()}));
  EXPECT_EQ(on_disk()["entries"].size(), 4u);
  EXPECT_EQ(tree().collection_row("c1"), nullptr);
  EXPECT_TRUE(toast_texts().contains("Collection deleted."));
  EXPECT_TRUE(mode_hint().isEmpty());  // disarmed
}

TEST_F(CollectionsChangesTest, DeleteAnsweredNoChangesNothingAndDisarms) {
  const Json before = on_disk();
  BoxSeen asked;
  {
    ModalAnswers answers({answer_box(asked, "No")});
    button("DeleteCollectionButton").click();
    QTest::mouseClick(tree().viewport(), Qt::LeftButton, {}, centre_of(collection("c2")));
  }
  // The name keeps the "  [" that is part of it.
  EXPECT_EQ(asked.text, "Delete collection \"Team  [A]\"? (entries remain in vault)");
  EXPECT_EQ(on_disk(), before);
  EXPECT_TRUE(mode_hint().isEmpty());  // disarmed
}

TEST_F(CollectionsChangesTest, TheMarkAnsweredYesTakesTheSiteOutOfThatCollectionOnly) {
  // The mark can only be clicked on a visible row, and a row in a collapsed collection has an
  // empty rectangle.
  collection("c1").setExpanded(true);
  QTreeWidgetItem& example = site("c1", "example.com");
  {
    ModalAnswers answers({test_support::click("Yes")});
    QTest::mouseClick(tree().viewport(), Qt::LeftButton, {}, mark_of(example));
  }
  // Both logins of the site leave Work; the one in Team stays there.
  EXPECT_EQ(memberships_on_disk("example.com"), Json::array({Json::array({"c2"})}));
  EXPECT_EQ(memberships_on_disk("www.example.com"), Json::array({Json::array()}));
  EXPECT_EQ(on_disk()["entries"].size(), 4u);
  // Only other.org is left in Work, while Team still holds example.com and nopass.net.
  EXPECT_EQ(collection("c1").text(0), "Work  [1]");
  EXPECT_EQ(collection("c2").text(0), "Team  [A]  [2]");
  // The row that was clicked is gone, so its collection becomes the current row.
  EXPECT_EQ(tree().currentItem(), &collection("c1"));
  EXPECT_TRUE(toast_texts().contains("Removed from collection."));
}

// "Add site to collection": the site is filed under its registrable domain.
struct AddCase {
  std::string name;
  QString website;
  // Position in the dialog's CollectionBox, counted from 0 in vault order: 2 is "Empty", which is
  // c3.
  int collection_index;
  std::string domain;
  QString collection_id;
  Json expected_entries;  // every entry of the domain on disk, the members that matter
  // False for an entry with neither username nor password, which the vault list does not show.
  bool listed_in_vault;
};

class CollectionsAddTest : public CollectionsChangesTest,
                           public testing::WithParamInterface<AddCase> {};

TEST_P(CollectionsAddTest, FilesTheSiteAndShowsItsRow) {
  const AddCase& c = GetParam();
  {
    // Capturing by reference works because the step runs during the click below, while c is still
    // alive.
    ModalAnswers answers({on<AddToCollectionDialog>([&](AddToCollectionDialog& d) {
      EXPECT_EQ(d.windowTitle(), "Add website to a collection");
      d.website_field().setText(c.website);
      child<QComboBox>(d, "CollectionBox").setCurrentIndex(c.collection_index);
      click("OK").act(d);
    })});
    button("AddToCollectionButton").click();
  }
  Json found = Json::array();
  const Json vault = on_disk();
  for (const Json& entry : vault["entries"]) {
    if (entry["domain"] != c.domain) continue;
    Json picked = Json::object();
    // Copies only the members named by the first expected entry, so others, such as carol's
    // password, stay out of the comparison. A case therefore needs at least one expected entry,
    // and all its entries must name the same members.
    for (const auto& [key, value] : c.expected_entries[0].items()) picked[key] = entry[key];
    found.push_back(picked);
  }
  EXPECT_EQ(found, c.expected_entries);
  EXPECT_TRUE(toast_texts().contains("Added to collection."));
  const QTreeWidgetItem* current = tree().currentItem();
  ASSERT_NE(current, nullptr);
  EXPECT_EQ(current->text(0), QString::fromStdString(c.domain));
  // other.org is in c1 as well, so the parent tells its new row under c3 from the one it already
  // had.
  EXPECT_EQ(current->parent(), tree().collection_row(c.collection_id));
  EXPECT_TRUE(current->parent()->isExpanded());
  EXPECT_EQ(vault_list_domains().contains(QString::fromStdString(c.domain)), c.listed_in_vault);
}

// The address login.other.org/path?q=1 comes down to other.org, whose existing entry keeps c1 and
// gains c3. Nothing is stored for newsite.com yet, so shop.newsite.com creates an entry with empty
// username and password.
INSTANTIATE_TEST_SUITE_P(
    Collections, CollectionsAddTest,
    testing::Values(
        AddCase{"full_address_filed_under_its_site", "https://login.other.org/path?q=1", 2,
                "other.org", "c3",
                Json::array({Json{{"username", "carol"}, {"collections", {"c1", "c3"}}}}), true},
        AddCase{"new_site_gets_an_entry_without_login", "shop.newsite.com", 0, "newsite.com", "c1",
                Json::array({Json{{"username", ""}, {"password", ""}, {"collections", {"c1"}}}}),
                false}),
    test_support::CaseName());

TEST_F(CollectionsChangesTest, TheAddDialogStartsFromTheSiteSelectedInTheVaultList) {
  const qsizetype row = vault_list_domains().indexOf("other.org");
  ASSERT_GE(row, 0);
  QTreeView& vault_list = test_support::vault_list_of(*window);
  vault_list.selectionModel()->select(
      vault_list.model()->index(static_cast<int>(row), 0),
      QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  // Filled inside the step, because the checks run after the dialog has closed.
  QString prefilled;
  QStringList choices;
  {
    ModalAnswers answers({on<AddToCollectionDialog>([&](AddToCollectionDialog& d) {
      prefilled = d.website_field().text();
      const QComboBox& box = child<QComboBox>(d, "CollectionBox");
      for (int i = 0; i < box.count(); ++i) {
        // Joins the shown name and the id stored behind it, as in "Work=c1", so that one
        // comparison covers both and their order.
        choices << box.itemText(i) + "=" + box.itemData(i).toString();
      }
      d.reject();
    })});
    button("AddToCollectionButton").click();
  }
  EXPECT_EQ(prefilled, "other.org");
  EXPECT_EQ(choices, QStringList({"Work=c1", "Team  [A]=c2", "Empty=c3"}));
}

// The dialog's own checks, each a warning box that leaves the dialog open.
struct CheckCase {
  std::string name;
  QString website;
  bool without_collections;
  QString warning;
};

class CollectionsAddCheckTest : public CollectionsChangesTest,
                                public testing::WithParamInterface<CheckCase> {};

TEST_P(CollectionsAddCheckTest, WarnsAndKeepsTheDialogOpen) {
  const CheckCase& c = GetParam();
  if (c.without_collections) {
    Json vault = sample_vault();
    // Only the collection records go; the entries keep their c1 and c2 ids.
    vault["collections"] = Json::array();
    install(vault);
    EXPECT_EQ(tree().topLevelItemCount(), 0);
  }
  const Json before = on_disk();
  BoxSeen warned;
  bool still_open = false;
  {
    // The three steps run in this order: the first presses OK, the second answers the warning
    // which that press brings up, and the third closes the dialog that is still there. Without the
    // last one the dialog would stay open and the button click below would not come back.
    ModalAnswers answers({on<AddToCollectionDialog>([&](AddToCollectionDialog& d) {
                            d.website_field().setText(c.website);
                            click("OK").act(d);
                            still_open = d.isVisible();
                          }),
                          answer_box(warned),
                          on<AddToCollectionDialog>([](AddToCollectionDialog& d) { d.reject(); })});
    button("AddToCollectionButton").click();
  }
  EXPECT_EQ(warned.title, "Talvane");
  EXPECT_EQ(warned.text, c.warning);
  EXPECT_EQ(warned.icon, QMessageBox::Warning);
  EXPECT_TRUE(still_open);
  EXPECT_EQ(on_disk(), before);
}

// "co.uk" is a public suffix with no name in front of it, so there is no site to file. The last
// case gives a valid website, so that only the missing collection can cause its warning.
INSTANTIATE_TEST_SUITE_P(Collections, CollectionsAddCheckTest,
                         testing::Values(CheckCase{"no_website", "   ", false, "Enter a website."},
                                         CheckCase{"only_a_public_suffix", "co.uk", false,
                                                   "Could not derive a valid domain."},
                                         CheckCase{"no_collection_to_choose", "example.com", true,
                                                   "Choose a collection."}),
                         test_support::CaseName());

}  // namespace
