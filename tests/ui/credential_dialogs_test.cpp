/*
 * Works the edit and add dialogs as a user would, by filling named fields, pressing a button, then
 * reading the result and what is left in the fields. An accepted save hands the values over and
 * empties the password fields; a refused one shows a warning and keeps the dialog open with its
 * text. That warning is modal, so its answer must be queued in ModalAnswers before Save is
 * clicked. The reveal dialog joins in for the shared checks of accessible names and field heights.
 * The last tests follow a generated password from its button to the saved values.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "support/case_name.hpp"
#include "ui/modal_answers.hpp"
#include "ui/named_child.hpp"
#include "ui_qt/app/toast_manager.hpp"
#include "ui_qt/dialogs/add_site_dialog.hpp"
#include "ui_qt/dialogs/edit_entry_dialog.hpp"
#include "ui_qt/dialogs/reveal_credentials_dialog.hpp"
#include "ui_qt/widgets/no_select_line_edit.hpp"

namespace {

using desktop::AddSiteDialog;
using desktop::EditEntryDialog;
using desktop::RevealCredentialsDialog;
using desktop::ToastManager;
using test_support::BoxSeen;
using test_support::child;
using test_support::ModalAnswers;

// Blanks at both ends and inside, so a trim anywhere on the way would show up in the comparisons.
const QString PASSWORD = QStringLiteral(" correct horse battery staple ");

// Points into the secret without copying it, so the secret must outlive the view. The size is
// passed along, so the comparison does not stop at a zero byte.
std::string_view view(const corvane::SecureString& secret) {
  return {secret.data(), secret.size()};
}

// ---------------------------------------------------------------------------------------------
// The edit dialog

std::unique_ptr<EditEntryDialog> open_edit(const QString& display_name = QStringLiteral("Mail")) {
  // The domain has blanks around it, which the dialog must remove before showing it.
  auto dialog = std::make_unique<EditEntryDialog>(QStringLiteral(" example.com "), display_name,
                                                  QStringLiteral("alice"), PASSWORD);
  // show() returns at once, unlike exec(), so the test can go on to work the dialog although it is
  // modal.
  dialog->show();
  return dialog;
}

TEST(EditEntryDialog, ShowsTheLoginWithTheCurrentPasswordReadOnly) {
  const auto dialog = open_edit();
  EXPECT_EQ(dialog->windowTitle(), "Edit credentials");
  EXPECT_TRUE(dialog->isModal());
  // The domain is looked for by its text in all labels, so the test does not depend on an object
  // name for that label.
  bool domain_shown = false;
  for (const QLabel* label : dialog->findChildren<QLabel*>()) {
    domain_shown = domain_shown || label->text() == "Domain: example.com";
  }
  EXPECT_TRUE(domain_shown);
  EXPECT_EQ(child<QLineEdit>(*dialog, "DisplayNameField").text(), "Mail");
  EXPECT_EQ(child<QLineEdit>(*dialog, "UsernameField").text(), "alice");
  const QLineEdit& current = child<QLineEdit>(*dialog, "CurrentPasswordField");
  EXPECT_EQ(current.text(), PASSWORD);
  EXPECT_TRUE(current.isReadOnly());
  // Shown in clear, unlike the add dialog's password, which starts masked.
  EXPECT_EQ(current.echoMode(), QLineEdit::Normal);
  // The standard context menu of a line edit would offer Copy.
  EXPECT_EQ(current.contextMenuPolicy(), Qt::NoContextMenu);
  // Neither selected nor copied by hand: the reveal dialog's guarded field.
  EXPECT_NE(qobject_cast<const desktop::NoSelectLineEdit*>(&current), nullptr);
  const QLineEdit& new_password = child<QLineEdit>(*dialog, "NewPasswordField");
  EXPECT_EQ(new_password.placeholderText(), "New password");
  EXPECT_EQ(child<QLineEdit>(*dialog, "RepeatPasswordField").placeholderText(),
            "Repeat new password");
  EXPECT_EQ(new_password.echoMode(), QLineEdit::Normal);

  // Without a display name the field starts with the trimmed domain. The temporary dialog lives
  // until the end of this statement, long enough for text() to be read.
  EXPECT_EQ(child<QLineEdit>(*open_edit(QString()), "DisplayNameField").text(), "example.com");
}

// What Save does with the two new-password fields.
struct SaveCase {
  std::string name;
  QString typed;
  QString repeated;
  // False means that the warning must appear and the dialog must stay open.
  bool accepted;
};

class EditSaveTest : public testing::TestWithParam<SaveCase> {};

TEST_P(EditSaveTest, AcceptsOnlyMatchingOrBothEmpty) {
  const SaveCase& c = GetParam();
  const auto dialog = open_edit();
  // Blanks are put around both names to show that they are trimmed, in contrast to the passwords.
  child<QLineEdit>(*dialog, "DisplayNameField").setText(QStringLiteral("  Work mail "));
  child<QLineEdit>(*dialog, "UsernameField").setText(QStringLiteral(" alice@example.com  "));
  child<QLineEdit>(*dialog, "NewPasswordField").setText(c.typed);
  child<QLineEdit>(*dialog, "RepeatPasswordField").setText(c.repeated);
  // Declared outside the block, because the step writes into it while the box is open and the
  // checks read it afterwards.
  BoxSeen seen;
  {
    std::deque<ModalAnswers::Step> steps;
    // The click on Save does not return until the warning is closed, so the step that answers it
    // has to be waiting beforehand. An accepted save opens no box and queues nothing.
    if (!c.accepted) steps.push_back(test_support::answer_box(seen));
    ModalAnswers answers(std::move(steps));
    test_support::button_named(*dialog, "Save")->click();
  }

  if (!c.accepted) {
    EXPECT_EQ(seen.title, "Talvane");
    EXPECT_EQ(seen.text, "New passwords do not match.");
    EXPECT_EQ(seen.icon, QMessageBox::Warning);
    EXPECT_TRUE(dialog->isVisible());
    // The mismatched entries stay as typed, so the user can correct one instead of entering both
    // again.
    EXPECT_EQ(child<QLineEdit>(*dialog, "NewPasswordField").text(), c.typed);
    EXPECT_EQ(child<QLineEdit>(*dialog, "RepeatPasswordField").text(), c.repeated);
    EXPECT_EQ(child<QLineEdit>(*dialog, "CurrentPasswordField").text(), PASSWORD);
    return;
  }
  EXPECT_EQ(dialog->result(), QDialog::Accepted);
  // Read after the fields were emptied: the dialog must take the values out before it wipes them.
  const EditEntryDialog::Values values = dialog->new_values();
  EXPECT_EQ(values.display_name, "Work mail");
  EXPECT_EQ(values.username, "alice@example.com");
  // Passed on untrimmed, so " n3w pass " keeps both blanks. With both fields empty it is empty,
  // which tells the caller that no new password was given.
  EXPECT_EQ(view(values.new_password), c.typed.toStdString());
  EXPECT_TRUE(child<QLineEdit>(*dialog, "CurrentPasswordField").text().isEmpty());
  EXPECT_TRUE(child<QLineEdit>(*dialog, "NewPasswordField").text().isEmpty());
  EXPECT_TRUE(child<QLineEdit>(*dialog, "RepeatPasswordField").text().isEmpty());
}

// The two fields are compared exactly: "n3w pass" and "n3w pass " differ by one blank and are
// refused. One filled field beside an empty one is a mismatch too, whichever of the two it is.
INSTANTIATE_TEST_SUITE_P(
    Table, EditSaveTest,
    testing::Values(SaveCase{"both_empty_keeps_the_saved_password", "", "", true},
                    SaveCase{"matching_as_typed_with_blanks", " n3w pass ", " n3w pass ", true},
                    SaveCase{"only_the_new_one", "n3w pass", "", false},
                    SaveCase{"only_the_repeat", "", "n3w pass", false},
                    SaveCase{"differing_by_a_blank", "n3w pass", "n3w pass ", false}),
    test_support::CaseName());

TEST(EditEntryDialog, AnEmptiedDisplayNameComesBackEmpty) {
  const auto dialog = open_edit();
  // Trims to nothing. The domain fills an empty display name when the dialog opens, but must not
  // be put back on saving, or the user could not clear the name.
  child<QLineEdit>(*dialog, "DisplayNameField").setText(QStringLiteral("   "));
  test_support::button_named(*dialog, "Save")->click();
  ASSERT_EQ(dialog->result(), QDialog::Accepted);
  EXPECT_TRUE(dialog->new_values().display_name.isEmpty());
  EXPECT_EQ(dialog->new_values().username, "alice");
}

struct EditEndCase {
  std::string name;
  // Ends the dialog in one particular way; it runs after both new-password fields have been
  // filled.
  std::function<void(EditEntryDialog&)> end;
  int result;
};

class EditEndTest : public testing::TestWithParam<EditEndCase> {};

TEST_P(EditEndTest, EveryWayOutWipesThePasswordFields) {
  const auto dialog = open_edit();
  // Both get the same text, so that Save is accepted and no warning box holds up the test.
  child<QLineEdit>(*dialog, "NewPasswordField").setText(QStringLiteral("n3w pass"));
  child<QLineEdit>(*dialog, "RepeatPasswordField").setText(QStringLiteral("n3w pass"));
  GetParam().end(*dialog);
  EXPECT_FALSE(dialog->isVisible());
  EXPECT_EQ(dialog->result(), GetParam().result);
  // The current password goes as well, although the user cannot edit it.
  EXPECT_TRUE(child<QLineEdit>(*dialog, "CurrentPasswordField").text().isEmpty());
  EXPECT_TRUE(child<QLineEdit>(*dialog, "NewPasswordField").text().isEmpty());
  EXPECT_TRUE(child<QLineEdit>(*dialog, "RepeatPasswordField").text().isEmpty());
  // The wipe is limited to the passwords; the names stay readable in the closed dialog.
  EXPECT_EQ(child<QLineEdit>(*dialog, "DisplayNameField").text(), "Mail");
  EXPECT_EQ(child<QLineEdit>(*dialog, "UsernameField").text(), "alice");
}

// QDialog turns both Escape and the closing of a visible window into reject(), so these share the
// result of Cancel. A wipe tied only to the buttons would miss them.
INSTANTIATE_TEST_SUITE_P(
    Table, EditEndTest,
    testing::Values(
        EditEndCase{"save",
                    [](EditEntryDialog& d) { test_support::button_named(d, "Save")->click(); },
                    QDialog::Accepted},
        EditEndCase{"cancel",
                    [](EditEntryDialog& d) { test_support::button_named(d, "Cancel")->click(); },
                    QDialog::Rejected},
        EditEndCase{"window_closed", [](EditEntryDialog& d) { d.close(); }, QDialog::Rejected},
        EditEndCase{"escape", [](EditEntryDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); },
                    QDialog::Rejected}),
    test_support::CaseName());

// ---------------------------------------------------------------------------------------------
// The add dialog

TEST(AddSiteDialog, AsksForTheSiteWithSamplesAndAMaskedPassword) {
  AddSiteDialog dialog;
  EXPECT_EQ(dialog.windowTitle(), "Add site");
  EXPECT_TRUE(dialog.isModal());
  EXPECT_EQ(child<QLineEdit>(dialog, "SiteField").placeholderText(),
            "https://example.com or example.com");
  EXPECT_EQ(child<QLineEdit>(dialog, "LoginUrlField").placeholderText(),
            "https://example.com/login (optional)");
  EXPECT_EQ(child<QLineEdit>(dialog, "UsernameField").placeholderText(), "Username");
  const QLineEdit& password = child<QLineEdit>(dialog, "PasswordField");
  EXPECT_EQ(password.placeholderText(), "Password");
  // A lower bound, so the field may be wider but not narrower than 420.
  EXPECT_GE(password.minimumWidth(), 420);
  QCheckBox& show = child<QCheckBox>(dialog, "ShowPassword");
  EXPECT_EQ(show.text(), "Show");

  // Checked before the first click and after each one, so that Show is seen to work in both
  // directions.
  EXPECT_EQ(password.echoMode(), QLineEdit::Password);
  show.click();
  EXPECT_EQ(password.echoMode(), QLineEdit::Normal);
  show.click();
  EXPECT_EQ(password.echoMode(), QLineEdit::Password);
}

struct AddCase {
  std::string name;
  QString site;
  QString login_url;
  QString username;
  QString password;
  // Empty when Save must be refused, otherwise the values expected back.
  std::optional<AddSiteDialog::Values> accepted;
};

// Builds the expected values in the order of the struct's fields and wraps the password in a
// SecureString, which keeps the table below short.
AddSiteDialog::Values values(QString site, QString login_url, QString username,
                             const char* password) {
  return {std::move(site), std::move(login_url), std::move(username),
          corvane::SecureString(password)};
}

class AddSaveTest : public testing::TestWithParam<AddCase> {};

TEST_P(AddSaveTest, NeedsASiteTrimsAllButThePassword) {
  const AddCase& c = GetParam();
  AddSiteDialog dialog;
  dialog.show();
  child<QLineEdit>(dialog, "SiteField").setText(c.site);
  child<QLineEdit>(dialog, "LoginUrlField").setText(c.login_url);
  child<QLineEdit>(dialog, "UsernameField").setText(c.username);
  child<QLineEdit>(dialog, "PasswordField").setText(c.password);
  BoxSeen seen;
  {
    std::deque<ModalAnswers::Step> steps;
    // As in the edit dialog, the answer to the modal warning has to be in place before the click
    // that opens it.
    if (!c.accepted) steps.push_back(test_support::answer_box(seen));
    ModalAnswers answers(std::move(steps));
    test_support::button_named(dialog, "Save")->click();
  }

  // Read in both outcomes: after a refusal these values must still be empty.
  const AddSiteDialog::Values& got = dialog.result_values();
  if (!c.accepted) {
    EXPECT_EQ(seen.title, "Talvane");
    EXPECT_EQ(seen.text, "Enter a site URL or domain.");
    EXPECT_EQ(seen.icon, QMessageBox::Warning);
    EXPECT_TRUE(dialog.isVisible());
    // The password stays in its field after a refusal, since the user is going to press Save
    // again.
    EXPECT_EQ(child<QLineEdit>(dialog, "PasswordField").text(), c.password);
    EXPECT_TRUE(got.site.isEmpty());
    EXPECT_TRUE(got.password.empty());
    return;
  }
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(got.site, c.accepted->site);
  EXPECT_EQ(got.login_url, c.accepted->login_url);
  EXPECT_EQ(got.username, c.accepted->username);
  // Compared as bytes with its blanks, while the three fields above come back trimmed.
  EXPECT_EQ(view(got.password), view(c.accepted->password));
  EXPECT_TRUE(child<QLineEdit>(dialog, "PasswordField").text().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, AddSaveTest,
    testing::Values(
        AddCase{"site_of_blanks_only", " \t  ", "", "alice", "pw", std::nullopt},
        AddCase{"no_site", "", "https://example.com/login", "alice", "pw", std::nullopt},
        AddCase{"everything_with_blanks_around", "  https://example.com/ ",
                " https://example.com/login ", "  alice ", "  pa ss  ",
                values("https://example.com/", "https://example.com/login", "alice", "  pa ss  ")},
        AddCase{"bare_domain_only", "example.com", "", "", "", values("example.com", "", "", "")}),
    test_support::CaseName());

TEST(AddSiteDialog, CancelReturnsNothingAndEmptiesThePassword) {
  AddSiteDialog dialog;
  dialog.show();
  child<QLineEdit>(dialog, "SiteField").setText(QStringLiteral("example.com"));
  child<QLineEdit>(dialog, "PasswordField").setText(QStringLiteral("hunter2"));
  test_support::button_named(dialog, "Cancel")->click();
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
  // The typed site must not leak into the result, so a caller that reads it after Cancel finds
  // nothing to add.
  EXPECT_TRUE(dialog.result_values().site.isEmpty());
  EXPECT_TRUE(dialog.result_values().password.empty());
  EXPECT_TRUE(child<QLineEdit>(dialog, "PasswordField").text().isEmpty());
}

// ---------------------------------------------------------------------------------------------
// What the three dialogs share

struct DialogCase {
  std::string name;
  // Given the toast manager because the reveal dialog needs one; the other two ignore it.
  // Returning the base class lets one test body serve all three.
  std::function<std::unique_ptr<QDialog>(ToastManager&)> make;
};

class CredentialDialogTest : public testing::TestWithParam<DialogCase> {};

TEST_P(CredentialDialogTest, EveryControlIsNamedAndEveryFieldIsComfortablyHigh) {
  // Window, toasts and dialog are declared in this order so that they are destroyed in reverse,
  // and the dialog goes before the toast manager it may have been given.
  QWidget window;
  ToastManager toasts(&window);
  const std::unique_ptr<QDialog> dialog = GetParam().make(toasts);
  for (QLineEdit* field : dialog->findChildren<QLineEdit*>()) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(field);
    ASSERT_NE(accessible, nullptr);
    // A field without a name is identified in the failure message by its text.
    EXPECT_FALSE(accessible->text(QAccessible::Name).isEmpty()) << field->text().toStdString();
    // The font's line height plus 22, but at least 40: a height of 16 gives 38 and so 40, a height
    // of 24 gives 46. It is worked out per field, because the fonts may differ.
    const int rule = std::max(40, QFontMetrics(field->font()).height() + 22);
    EXPECT_EQ(field->minimumHeight(), rule) << accessible->text(QAccessible::Name).toStdString();
  }
  // QAbstractButton takes in check boxes as well as push buttons, so Show is covered too.
  for (QAbstractButton* button : dialog->findChildren<QAbstractButton*>()) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(button);
    ASSERT_NE(accessible, nullptr);
    EXPECT_FALSE(accessible->text(QAccessible::Name).isEmpty()) << button->text().toStdString();
  }
}

// The edit dialog gets an empty display name here, so its field is filled from the domain.
INSTANTIATE_TEST_SUITE_P(
    Table, CredentialDialogTest,
    testing::Values(DialogCase{"reveal",
                               [](ToastManager& toasts) -> std::unique_ptr<QDialog> {
                                 return std::make_unique<RevealCredentialsDialog>(
                                     "example.com", "alice", PASSWORD, toasts);
                               }},
                    DialogCase{"edit",
                               [](ToastManager&) -> std::unique_ptr<QDialog> {
                                 return std::make_unique<EditEntryDialog>("example.com", "",
                                                                          "alice", PASSWORD);
                               }},
                    DialogCase{"add",
                               [](ToastManager&) -> std::unique_ptr<QDialog> {
                                 return std::make_unique<AddSiteDialog>();
                               }}),
    test_support::CaseName());

// ---------------------------------------------------------------------------------------------
// Generated passwords

QAbstractButton* generate_button(QDialog& dialog) {
  // Found by its accessible name, which the button must therefore keep. The result is null when
  // there is no such button, so callers assert before they click.
  for (QAbstractButton* button : dialog.findChildren<QAbstractButton*>()) {
    if (button->accessibleName() == "Generate password") return button;
  }
  return nullptr;
}

// Twenty characters holding an upper-case and a lower-case letter, a digit and a symbol.
bool strong(const QString& password) {
  const auto has = [&](auto test) { return std::any_of(password.begin(), password.end(), test); };
  // Each kind must be present in every password, so a generator that draws twenty characters
  // freely from one pool would fail now and then. A symbol is whatever is neither letter nor
  // number, which would include a blank.
  return password.size() == 20 && has([](QChar c) { return c.isUpper(); }) &&
         has([](QChar c) { return c.isLower(); }) && has([](QChar c) { return c.isDigit(); }) &&
         has([](QChar c) { return !c.isLetterOrNumber(); });
}

TEST(GeneratedPassword, AddSiteShowsItAndSavesIt) {
  AddSiteDialog dialog;
  dialog.show();
  QLineEdit& password = child<QLineEdit>(dialog, "PasswordField");
  // Text already in the field must give way to the generated password, not be added to it.
  password.setText(QStringLiteral("typed first"));
  QAbstractButton* generate = generate_button(dialog);
  ASSERT_NE(generate, nullptr);
  generate->click();
  // A copy, because the next click changes the field.
  const QString first = password.text();
  EXPECT_TRUE(strong(first)) << first.toStdString();
  // A generated password has to be seen to be noted down, so the click also unmasks the field. The
  // Show box must follow, or its next click would do the opposite of what it says.
  EXPECT_EQ(password.echoMode(), QLineEdit::Normal);
  EXPECT_TRUE(child<QCheckBox>(dialog, "ShowPassword").isChecked());
  generate->click();
  const QString second = password.text();
  // A second click must draw again instead of repeating the first password.
  EXPECT_NE(second, first);

  child<QLineEdit>(dialog, "SiteField").setText(QStringLiteral("example.com"));
  test_support::button_named(dialog, "Save")->click();
  // What is saved is the password last shown, not the first one generated.
  EXPECT_EQ(view(dialog.result_values().password), second.toStdString());
  EXPECT_TRUE(password.text().isEmpty());
}

TEST(GeneratedPassword, EditFillsTheNewPasswordAndItsRepetition) {
  const std::unique_ptr<EditEntryDialog> dialog = open_edit();
  QAbstractButton* generate = generate_button(*dialog);
  ASSERT_NE(generate, nullptr);
  generate->click();
  const QString made = child<QLineEdit>(*dialog, "NewPasswordField").text();
  EXPECT_TRUE(strong(made)) << made.toStdString();
  // Both fields are filled, so the mismatch check passes and Save needs no queued answer.
  EXPECT_EQ(child<QLineEdit>(*dialog, "RepeatPasswordField").text(), made);
  EXPECT_EQ(child<QLineEdit>(*dialog, "NewPasswordField").echoMode(), QLineEdit::Normal);
  test_support::button_named(*dialog, "Save")->click();
  EXPECT_EQ(dialog->result(), QDialog::Accepted);
  // The password was copied out before saving, because the field is empty by now.
  EXPECT_EQ(view(dialog->new_values().new_password), made.toStdString());
  EXPECT_TRUE(child<QLineEdit>(*dialog, "NewPasswordField").text().isEmpty());
  EXPECT_TRUE(child<QLineEdit>(*dialog, "RepeatPasswordField").text().isEmpty());
}

}  // namespace
