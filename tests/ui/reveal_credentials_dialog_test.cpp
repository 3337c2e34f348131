/*
 * Checks a dialog that shows a login in clear text and copies parts of it, and the read-only field
 * made to show values without letting them be selected. The field is tested first against an
 * ordinary QLineEdit, then the dialog for copying, for clearing the clipboard after a delay and
 * for wiping the password when it ends. The clipboard and its clearing timers are shared by the
 * whole process, so tests that use them reset both before and after. The dialog closes on losing
 * the focus, so it has to be the active window before a test goes on.
 */
#include "ui_qt/dialogs/reveal_credentials_dialog.hpp"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <memory>
#include <stdexcept>

#include "support/case_name.hpp"
#include "ui/desktop_harness.hpp"
#include "ui/modal_answers.hpp"
#include "ui/pending_clearings.hpp"
#include "ui_qt/app/toast_manager.hpp"
#include "ui_qt/widgets/no_select_line_edit.hpp"

namespace {

using desktop::NoSelectLineEdit;
using desktop::RevealCredentialsDialog;
using desktop::ToastManager;
using test_support::child;
using test_support::process_events_until;

// Blanks at both ends show that the password is trimmed neither on display nor when copied, unlike
// the domain.
const QString PASSWORD = QStringLiteral(" correct horse battery staple ");

QClipboard& clipboard() {
  return *QGuiApplication::clipboard();
}

// ---------------------------------------------------------------------------------------------
// The value fields of the reveal dialog

// Something a user might do by hand to select the text of a field.
struct HandCase {
  std::string name;
  std::function<void(QLineEdit&)> act;
};

// Built by hand so that buttons() reports the left button as held while button() is none, which is
// how Qt describes a drag. sendEvent() delivers the event at once and does not take ownership, so
// it can live on the stack.
void move_with_left_button_held(QLineEdit& field, QPoint to) {
  QMouseEvent move(QEvent::MouseMove, QPointF(to), field.mapToGlobal(QPointF(to)), Qt::NoButton,
                   Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&field, &move);
}

class NoSelectLineEditTest : public testing::TestWithParam<HandCase> {};

TEST_P(NoSelectLineEditTest, NothingAUserDoesSelectsTheText) {
  const QString text = QStringLiteral("a-rather-long-username@example.com");
  QWidget window;
  auto* plain = new QLineEdit(text, &window);
  plain->setReadOnly(true);
  auto* guarded = new NoSelectLineEdit(text, &window);
  // Same size and no overlap, so the local coordinates of a gesture fall on the same place in both
  // fields.
  plain->setGeometry(0, 0, 400, 40);
  guarded->setGeometry(0, 50, 400, 40);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  // A QLineEdit built with a text has its cursor at the end, where Shift+End would select nothing.
  // From 0, that key and the drag without a press both have text to select. The guarded field is
  // not moved and must stand at 0 by itself.
  plain->setCursorPosition(0);

  // The same gesture selects text in an ordinary read-only field, so it is a real one.
  GetParam().act(*plain);
  EXPECT_TRUE(plain->hasSelectedText());

  GetParam().act(*guarded);
  EXPECT_FALSE(guarded->hasSelectedText());
  EXPECT_TRUE(guarded->selectedText().isEmpty());
  EXPECT_EQ(guarded->cursorPosition(), 0);
  EXPECT_EQ(guarded->text(), text);
}

INSTANTIATE_TEST_SUITE_P(
    Table, NoSelectLineEditTest,
    testing::Values(
        HandCase{"double_click",
                 [](QLineEdit& f) {
                   QTest::mouseDClick(&f, Qt::LeftButton, {}, {60, 20});
                 }},
        HandCase{"press_and_drag",
                 [](QLineEdit& f) {
                   QTest::mousePress(&f, Qt::LeftButton, {}, {4, 20});
                   move_with_left_button_held(f, {390, 20});
                   QTest::mouseRelease(&f, Qt::LeftButton, {}, {390, 20});
                 }},
        HandCase{"drag_without_a_press",
                 [](QLineEdit& f) {
                   // In a QLineEdit a move with the button held extends the selection from the
                   // cursor even without a press before it, so blocking presses alone would not be
                   // enough.
                   move_with_left_button_held(f, {390, 20});
                 }},
        HandCase{"select_all_keys",
                 [](QLineEdit& f) { QTest::keyClick(&f, Qt::Key_A, Qt::ControlModifier); }},
        HandCase{"shift_end_keys",
                 [](QLineEdit& f) { QTest::keyClick(&f, Qt::Key_End, Qt::ShiftModifier); }}),
    test_support::CaseName());

TEST(NoSelectLineEdit, OffersNoMenuNoFocusAndNoCopyKeys) {
  NoSelectLineEdit field(QStringLiteral("hunter2"));
  EXPECT_TRUE(field.isReadOnly());
  EXPECT_EQ(field.contextMenuPolicy(), Qt::NoContextMenu);
  EXPECT_EQ(field.focusPolicy(), Qt::NoFocus);
  EXPECT_EQ(field.cursorPosition(), 0);

  test_support::reset_clipboard();
  clipboard().setText(QStringLiteral("before"));
  // QTest sends the keys straight to the field, so they arrive although it cannot take the focus.
  // If both worked, "hunter2" would replace "before" on the clipboard.
  QTest::keyClick(&field, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(&field, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(clipboard().text(), "before");
  test_support::reset_clipboard();
}

// ---------------------------------------------------------------------------------------------
// The reveal dialog

// A copy button of the dialog, by the name a screen reader gives it: the two share the object
// name of their style.
QPushButton& copy_button(RevealCredentialsDialog& dialog, const QString& accessible_name) {
  for (QPushButton* button : dialog.findChildren<QPushButton*>()) {
    if (button->accessibleName() == accessible_name) return *button;
  }
  throw std::logic_error("no button named " + accessible_name.toStdString());
}

// A main window stand-in with its toasts, and a reveal dialog over it that has the focus.
class RevealDialogTest : public testing::Test {
 protected:
  // ASSERT returns from its function, which a constructor does not allow, so this is done in
  // SetUp; a failure here also keeps the test body from running.
  void SetUp() override {
    test_support::reset_clipboard();
    window.resize(700, 500);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    toasts = new ToastManager(&window);
    toasts->setGeometry(window.rect());
  }
  void TearDown() override { test_support::reset_clipboard(); }

  std::unique_ptr<RevealCredentialsDialog> open(
      int clear_ms = RevealCredentialsDialog::CLEAR_CLIPBOARD_MS) {
    auto dialog = std::make_unique<RevealCredentialsDialog>(QStringLiteral("  example.com "),
                                                            QStringLiteral("alice"), PASSWORD,
                                                            *toasts, &window, clear_ms);
    dialog->show();
    dialog->activateWindow();
    // EXPECT, because ASSERT cannot be used in a function that returns a value. Without this wait
    // the dialog might not have the focus yet, and losing it could not be tested.
    EXPECT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
    return dialog;
  }

  QWidget window;
  ToastManager* toasts = nullptr;
};

TEST_F(RevealDialogTest, ShowsTheLoginWithGuardedFieldsAndMiniCopyButtons) {
  const auto dialog = open();
  EXPECT_EQ(dialog->windowTitle(), "Credentials");
  EXPECT_TRUE(dialog->isModal());
  const QLabel& domain = child<QLabel>(*dialog, "DomainLabel");
  EXPECT_EQ(domain.text(), "example.com");
  EXPECT_EQ(domain.textFormat(), Qt::PlainText);
  EXPECT_TRUE(domain.textInteractionFlags() & Qt::TextSelectableByMouse);
  EXPECT_EQ(child<QLineEdit>(*dialog, "UsernameField").text(), "alice");
  const QLineEdit& password = child<QLineEdit>(*dialog, "PasswordField");
  EXPECT_EQ(password.text(), PASSWORD);
  EXPECT_EQ(password.echoMode(), QLineEdit::Normal);
  // family() returns the family asked for, not the one the system found, so this does not need
  // Consolas to be installed.
  EXPECT_EQ(password.font().family(), "Consolas");
  EXPECT_GE(password.font().pointSizeF(), 10.0);
  ASSERT_NE(test_support::button_named(*dialog, "Close"), nullptr);

  // Found by the names "Copy username" and "Copy password".
  for (QPushButton* copy :
       {&copy_button(*dialog, "Copy username"), &copy_button(*dialog, "Copy password")}) {
    EXPECT_EQ(copy->text(), "Copy");
    EXPECT_EQ(copy->objectName(), "MiniBtn");
    EXPECT_EQ(copy->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_GE(copy->minimumHeight(), 34);
    EXPECT_EQ(copy->minimumWidth(), 80);
    EXPECT_EQ(copy->maximumWidth(), 80);
    // Buttons in a QDialog are autoDefault unless told otherwise, and Return would then press a
    // focused one; ReturnOnACopyButtonCopiesNothing relies on this being off.
    EXPECT_FALSE(copy->autoDefault());
    EXPECT_FALSE(copy->isDefault());
  }
}

struct CopyCase {
  std::string name;
  QString button;
  QString copied;
};

class RevealCopyTest : public RevealDialogTest, public testing::WithParamInterface<CopyCase> {};

TEST_P(RevealCopyTest, CopiesAsASecretConfirmsAndClearsAfterTheDelay) {
  const auto dialog = open(20);
  copy_button(*dialog, GetParam().button).click();

  // The test processes no events between the click and these checks, so the 20 ms timer does not
  // get to clear the clipboard before they are done.
  const QMimeData* data = clipboard().mimeData();
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->text(), GetParam().copied);
  // KDE's clipboard manager reads this entry and leaves text marked as secret out of its history.
  EXPECT_EQ(data->data(QStringLiteral("x-kde-passwordManagerHint")), QByteArray("secret"));
  const QList<desktop::Toast*> shown = toasts->toasts();
  ASSERT_EQ(shown.size(), 1);
  EXPECT_EQ(shown[0]->message(), "Copied to clipboard.");
  EXPECT_EQ(shown[0]->kind(), desktop::ToastKind::success);
  // A short confirmation, not a toast of the usual 2600 ms.
  EXPECT_LE(shown[0]->remaining_ms(), 1200);
  // The confirmation does not take the focus, so the dialog stays.
  EXPECT_TRUE(dialog->isVisible());

  ASSERT_TRUE(process_events_until([] { return clipboard().text().isEmpty(); }));
  EXPECT_TRUE(dialog->isVisible());
}

INSTANTIATE_TEST_SUITE_P(Table, RevealCopyTest,
                         testing::Values(CopyCase{"username", "Copy username", "alice"},
                                         CopyCase{"password_with_its_blanks", "Copy password",
                                                  PASSWORD}),
                         test_support::CaseName());

TEST_F(RevealDialogTest, ReturnOnACopyButtonCopiesNothing) {
  const auto dialog = open();
  clipboard().setText(QStringLiteral("before"));
  QPushButton& copy = copy_button(*dialog, "Copy password");
  copy.setFocus();
  // With autoDefault off a QPushButton ignores Return even when it has the focus. The text set
  // beforehand would be lost if a copy were made.
  QTest::keyClick(&copy, Qt::Key_Return);
  EXPECT_EQ(clipboard().text(), "before");
}

// Every way the reveal dialog ends, each leaving no password on screen.
struct RevealEndCase {
  std::string name;
  std::function<void(RevealCredentialsDialog&)> end;
  int result;
};

class RevealEndTest : public RevealDialogTest, public testing::WithParamInterface<RevealEndCase> {};

TEST_P(RevealEndTest, ClosesWipedAndTheCopyIsStillClearedAfterwards) {
  const auto dialog = open();
  copy_button(*dialog, "Copy password").click();
  const QList<QTimer*> clearings = test_support::pending_clearings();
  ASSERT_EQ(clearings.size(), 1);
  EXPECT_EQ(clearings[0]->interval(), 15000);
  // QPointer turns null when the timer is deleted, which is how run_clearing_now knows that the
  // clearing is over.
  const QPointer<QTimer> clearing = clearings[0];

  GetParam().end(*dialog);
  ASSERT_TRUE(process_events_until([&dialog] { return !dialog->isVisible(); }));
  EXPECT_EQ(dialog->result(), GetParam().result);
  EXPECT_TRUE(child<QLineEdit>(*dialog, "PasswordField").text().isEmpty());
  // Ending the dialog wipes its field but not the clipboard, so the password can still be pasted
  // after the dialog has closed.
  EXPECT_EQ(clipboard().text(), PASSWORD);

  // Restarts the timer at 0 ms instead of waiting 15 seconds. It belongs to the clipboard, so
  // closing the dialog has not stopped it.
  ASSERT_TRUE(test_support::run_clearing_now(clearing));
  EXPECT_TRUE(clipboard().text().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, RevealEndTest,
    testing::Values(RevealEndCase{"close_button",
                                  [](RevealCredentialsDialog& d) {
                                    test_support::button_named(d, "Close")->click();
                                  },
                                  QDialog::Accepted},
                    RevealEndCase{"another_window_takes_the_focus",
                                  [](RevealCredentialsDialog& d) {
                                    // Nothing holds this window after the lambda returns: the end
                                    // of the dialog closes it, and WA_DeleteOnClose then deletes
                                    // it.
                                    auto* other = new QWidget(nullptr, Qt::Window);
                                    other->setAttribute(Qt::WA_DeleteOnClose);
                                    QObject::connect(&d, &QDialog::finished, other,
                                                     &QWidget::close);
                                    other->show();
                                    // Activation moves to the new window and the dialog accepts
                                    // itself, the same result as its Close button. Escape and
                                    // closing the window reject instead.
                                    other->activateWindow();
                                  },
                                  QDialog::Accepted},
                    RevealEndCase{
                        "escape",
                        [](RevealCredentialsDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); },
                        QDialog::Rejected},
                    RevealEndCase{"window_closed", [](RevealCredentialsDialog& d) { d.close(); },
                                  QDialog::Rejected}),
    test_support::CaseName());

}  // namespace
