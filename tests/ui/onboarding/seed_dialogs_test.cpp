/*
 * Checks the two dialogs that handle a vault phrase: one shows the words to the user, the other
 * takes a typed phrase and validates it. Each test builds its own dialog, finds widgets by object
 * name or button text and drives them with clicks, text or keys, without exec(). Tables run one
 * test body over several inputs or ways of ending. A refused phrase opens a message box, so its
 * answer has to be queued before OK is clicked. Both dialogs are also checked for leftover text
 * once they end.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "corvane/crypto/seed.hpp"
#include "support/case_name.hpp"
#include "support/phrases.hpp"
#include "ui/modal_answers.hpp"
#include "ui/onboarding/handout_words.hpp"
#include "ui_qt/onboarding/seed_dialog.hpp"
#include "ui_qt/onboarding/seed_handout_dialog.hpp"

namespace {

using desktop::SeedDialog;
using desktop::SeedHandoutDialog;
using test_support::BoxSeen;
using test_support::child;
using test_support::handout_word_labels;
using test_support::ModalAnswers;

using test_support::PHRASE_12;
using test_support::PHRASE_24;

QStringList label_texts(const SeedHandoutDialog& dialog) {
  QStringList texts;
  for (const QLabel* label : handout_word_labels(dialog)) texts << label->text();
  return texts;
}

TEST(SeedHandoutDialog, ShowsTheWordsFourToARowInPhraseOrder) {
  SeedHandoutDialog dialog(corvane::SecureString(PHRASE_12.c_str()));
  const QStringList words = QString::fromStdString(PHRASE_12).split(' ');
  EXPECT_EQ(label_texts(dialog), words);
  const QList<QLabel*> labels = handout_word_labels(dialog);
  for (int i = 0; i < 12; ++i) {
    const QLabel* label = labels[i];
    // Positions are counted from 1 for screen readers: the label at index 0 is "Word 1 of 12" and
    // the one at index 11 is "Word 12 of 12".
    EXPECT_EQ(label->accessibleDescription(), QStringLiteral("Word %1 of 12").arg(i + 1));
    EXPECT_EQ(label->textInteractionFlags(), Qt::NoTextInteraction);
    EXPECT_EQ(label->contextMenuPolicy(), Qt::NoContextMenu);
  }
  EXPECT_EQ(dialog.windowTitle(), "Your Backup/Add device password");
}

TEST(SeedHandoutDialog, ContinueFollowsTheAcknowledgement) {
  SeedHandoutDialog dialog(corvane::SecureString(PHRASE_12.c_str()));
  const QPushButton& proceed = child<QPushButton>(dialog, "SeedContinue");
  QCheckBox& acknowledgement = child<QCheckBox>(dialog, "SeedAck");
  EXPECT_FALSE(proceed.isEnabled());
  acknowledgement.setChecked(true);
  EXPECT_TRUE(proceed.isEnabled());
  acknowledgement.setChecked(false);
  EXPECT_FALSE(proceed.isEnabled());
}

struct MaskCase {
  std::string name;
  QString word;
  QString mask;
};

class MaskTest : public testing::TestWithParam<MaskCase> {};

TEST_P(MaskTest, OneBulletPerLetterBetweenFourAndTen) {
  EXPECT_EQ(SeedHandoutDialog::mask_for(GetParam().word), GetParam().mask);
}

// The mask length is clamped to the range 4 to 10: 3 letters give 4 bullets, 7 give 7 and 12 give
// 10, so very short and very long words do not show their exact length.
INSTANTIATE_TEST_SUITE_P(Table, MaskTest,
                         testing::Values(MaskCase{"three_letters", "cat", "••••"},
                                         MaskCase{"seven_letters", "abandon", "•••••••"},
                                         MaskCase{"twelve_letters", "abcdefghijkl", "••••••••••"}),
                         test_support::CaseName());

TEST(SeedHandoutDialog, HideMasksEveryWordAndShowBringsThemBack) {
  SeedHandoutDialog dialog(corvane::SecureString(PHRASE_12.c_str()));
  QPushButton& hide = child<QPushButton>(dialog, "SeedHide");
  hide.click();
  EXPECT_EQ(hide.text(), "Show");
  const QList<QLabel*> labels = handout_word_labels(dialog);
  EXPECT_EQ(labels[0]->text(), "•••••");    // legal
  EXPECT_EQ(labels[11]->text(), "••••••");  // yellow
  // The same button toggles back. Labels held bullets in between, so the dialog has to keep the
  // words elsewhere to restore them.
  hide.click();
  EXPECT_EQ(hide.text(), "Hide");
  EXPECT_EQ(label_texts(dialog), QString::fromStdString(PHRASE_12).split(' '));
}

// Every way the dialog can end, and that no label holds a word afterwards.
struct EndCase {
  std::string name;
  std::function<void(SeedHandoutDialog&)> end;
  int result;
};

class HandoutEndTest : public testing::TestWithParam<EndCase> {};

TEST_P(HandoutEndTest, NoLabelHoldsAWordAfterwards) {
  SeedHandoutDialog dialog(corvane::SecureString(PHRASE_12.c_str()));
  // QDialog turns close() into reject() only while it is visible, so the window_closed case needs
  // the dialog shown first.
  dialog.show();
  GetParam().end(dialog);
  EXPECT_EQ(dialog.result(), GetParam().result);
  // The dialog object outlives its closing here, so the labels can still be read and must have
  // been emptied by the ending itself, not by the destructor.
  for (const QLabel* label : handout_word_labels(dialog)) EXPECT_TRUE(label->text().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, HandoutEndTest,
    testing::Values(
        EndCase{"continue",
                [](SeedHandoutDialog& d) {
                  // click() does nothing on a disabled button, so the box has to be ticked before
                  // Continue can end the dialog.
                  child<QCheckBox>(d, "SeedAck").setChecked(true);
                  child<QPushButton>(d, "SeedContinue").click();
                },
                QDialog::Accepted},
        EndCase{"cancel",
                [](SeedHandoutDialog& d) { test_support::button_named(d, "Cancel")->click(); },
                QDialog::Rejected},
        EndCase{"window_closed", [](SeedHandoutDialog& d) { d.close(); }, QDialog::Rejected},
        EndCase{"escape", [](SeedHandoutDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); },
                QDialog::Rejected}),
    test_support::CaseName());

// What the phrase dialog does with a typed text: accepted as the normalised phrase, or refused
// with a warning while the dialog and the text stay.
struct TypedCase {
  std::string name;
  QString typed;
  // No value means that the text must be refused, and only then is the warning compared.
  std::optional<std::string> accepted;
  QString warning = {};
};

class SeedDialogTest : public testing::TestWithParam<TypedCase> {};

TEST_P(SeedDialogTest, AcceptsOnlyAValidPhraseOfTheAllowedLength) {
  const TypedCase& c = GetParam();
  SeedDialog dialog;
  dialog.show();
  QPlainTextEdit& text = child<QPlainTextEdit>(dialog, "SeedText");
  text.setPlainText(c.typed);
  BoxSeen seen;
  {
    // Steps stay empty for a phrase that should be accepted, as no message box is expected; a
    // refusal gets one step that records the box in seen.
    std::deque<ModalAnswers::Step> steps;
    if (!c.accepted) steps.push_back(test_support::answer_box(seen));
    ModalAnswers answers(std::move(steps));
    test_support::button_named(dialog, "OK")->click();
  }
  if (c.accepted) {
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(std::string(dialog.seed_text()), *c.accepted);
    // The editor is wiped while seed_text() still returns the phrase, so callers have to read the
    // result from there.
    EXPECT_TRUE(text.toPlainText().isEmpty());
    return;
  }
  EXPECT_EQ(seen.title, "Talvane");
  EXPECT_EQ(seen.text, c.warning);
  EXPECT_EQ(seen.icon, QMessageBox::Warning);
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_EQ(text.toPlainText(), c.typed);
  EXPECT_TRUE(dialog.seed_text().empty());
}

const QString INVALID = QStringLiteral("Invalid backup password. Check spelling & order.");

// Twenty-four valid words get the length message because only 12 are allowed by default. Thirteen
// words, and none, get the general message. The bad_checksum row uses twelve listed words whose
// last one does not fit the others, and the row after it misspells one word.
INSTANTIATE_TEST_SUITE_P(
    Table, SeedDialogTest,
    testing::Values(
        TypedCase{"twelve_words", QString::fromStdString(PHRASE_12), PHRASE_12},
        TypedCase{"line_breaks_and_double_blanks",
                  "  legal winner  thank year\nwave sausage worth useful\n\nlegal  winner thank "
                  "yellow \n",
                  PHRASE_12},
        TypedCase{"twenty_four_valid_words", QString::fromStdString(PHRASE_24), std::nullopt,
                  "Needs 12 words (got 24)."},
        TypedCase{"thirteen_words", QString::fromStdString(PHRASE_12 + " legal"), std::nullopt,
                  INVALID},
        TypedCase{"bad_checksum",
                  "legal winner thank year wave sausage worth useful legal winner thank zoo",
                  std::nullopt, INVALID},
        TypedCase{"word_outside_the_list",
                  "legal winner thank year wave sausage worth useful legal winner thank yelow",
                  std::nullopt, INVALID},
        TypedCase{"empty", "", std::nullopt, INVALID}),
    test_support::CaseName());

TEST(SeedDialog, HintCountsWordsSeparatedByAnyWhiteSpace) {
  SeedDialog dialog;
  const QLabel& count = child<QLabel>(dialog, "SeedWordCount");
  EXPECT_EQ(count.text(), "Words: 0  (need: 12)");
  // Tabs, line breaks and runs of blanks each separate words once, and the trailing blank adds
  // none, so this text counts as 4.
  child<QPlainTextEdit>(dialog, "SeedText").setPlainText("one\ttwo\n\nthree   four ");
  EXPECT_EQ(count.text(), "Words: 4  (need: 12)");
  // Allowed lengths are passed as 24, 12 but shown in ascending order.
  SeedDialog several(nullptr, {24, 12});
  EXPECT_EQ(child<QLabel>(several, "SeedWordCount").text(), "Words: 0  (need: 12 / 24)");
}

TEST(SeedDialog, TabMovesTheFocusAndCancelWipesTheText) {
  SeedDialog dialog;
  QPlainTextEdit& text = child<QPlainTextEdit>(dialog, "SeedText");
  EXPECT_TRUE(text.tabChangesFocus());
  EXPECT_EQ(dialog.windowTitle(), "Enter Backup/Add device password");
  text.setPlainText(QString::fromStdString(PHRASE_12));
  dialog.reject();
  EXPECT_TRUE(text.toPlainText().isEmpty());
  // The typed phrase was complete and valid, yet without acceptance it must not be given out as a
  // result.
  EXPECT_TRUE(dialog.seed_text().empty());
}

}  // namespace
