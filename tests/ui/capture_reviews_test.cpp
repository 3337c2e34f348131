/*
 * Feeds capture events to the handler as the engine would and checks what the user and the vault
 * end up with: toasts, review dialogs, view reloads and the encrypted file on disk. The fixture
 * builds a harness with one saved login, then the handler over it, and every callback the handler
 * receives reads or changes a fixture member. Background jobs run inline, so their effects can be
 * checked as soon as the call returns. Only the closing of dialogs is awaited through the event
 * loop.
 */
#include "ui_qt/capture/capture_reviews.hpp"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>

#include "corvane/vault/file_ops.hpp"
#include "corvane/vault/vault_document.hpp"
#include "corvane/vault/vault_format.hpp"
#include "support/case_name.hpp"
#include "ui/desktop_harness.hpp"
#include "ui/modal_answers.hpp"
#include "ui_qt/app/toast_manager.hpp"
#include "ui_qt/capture/capture_review_dialog.hpp"
#include "ui_qt/core/changes/capture_mutators.hpp"

namespace {

using corvane::Json;
using desktop::CaptureReviewDialog;
using desktop::CaptureReviews;
using test_support::answer_box;
using test_support::BoxSeen;
using test_support::child;
using test_support::click;
using test_support::ModalAnswers;
using test_support::process_events_until;

// The capture handler over a real engine, with the confirmation switch, the clock and the
// background runner in the test's hands.
class CaptureReviewsTest : public testing::Test {
 protected:
  CaptureReviewsTest() {
    // The vault starts with ann on example.com, so that bob's capture there is a second account,
    // while a capture renamed to ann meets an existing password.
    Json vault = corvane::new_empty_document(1);
    corvane::upsert_entry(vault, "example.com", "ann", "saved-secret");
    harness.host->restore_account(test_support::DesktopHarness::VAULT_KEY, vault);
  }

  QStringList toasts() {
    QStringList messages;
    for (const desktop::Toast* toast : toast_manager.toasts()) messages << toast->message();
    return messages;
  }

  QList<CaptureReviewDialog*> dialogs() const {
    QList<CaptureReviewDialog*> open;
    // Hidden dialogs are skipped because a closed one can remain a child of the window until it is
    // deleted.
    for (CaptureReviewDialog* d : window.findChildren<CaptureReviewDialog*>()) {
      if (d->isVisible()) open << d;
    }
    return open;
  }

  Json on_disk() const {
    // Decrypts the file itself instead of asking the engine, so a change that reached only the
    // live document would not pass.
    return corvane::_unwrap_any(corvane::read_file(harness.directory.path() / "vault.enc"),
                                test_support::DesktopHarness::VAULT_KEY);
  }

  static desktop::EngineEvent event(const std::string& status,
                                    const std::string& domain = "example.com") {
    // The blanks around bob and the relative login address are deliberate: tests below expect the
    // name trimmed and the address completed with the site's host.
    return desktop::EngineEvent(Json{{"evt", "capture"},
                                     {"status", status},
                                     {"domain", domain},
                                     {"username", " bob "},
                                     {"password", "new-secret"},
                                     {"login_url", "/signin"},
                                     {"fp_key", "fp1"}});
  }

  test_support::DesktopHarness harness;
  QWidget window;
  desktop::ToastManager toast_manager{&window};
  bool confirm = true;
  double now = 1000.0;
  int reloads = 0;
  // Must stay the last member: its initializer uses the harness, the toast manager and the window,
  // and its callbacks use the switch, the clock and the counter. Declared last, it is built after
  // them and destroyed before them.
  CaptureReviews reviews{CaptureReviews::Context{
      .engine = harness.engine(),
      .toasts = toast_manager,
      .window = window,
      .confirm_enabled = [this] { return confirm; },
      .reload_views = [this] { ++reloads; },
      .run_bg =
          [](desktop::BgJob job, desktop::BackgroundRunner::OnOk ok,
             desktop::BackgroundRunner::OnErr err) {
            // The job runs on the calling thread and its result goes straight to the success
            // callback. An exception from either of them reaches the error callback as its text.
            try {
              ok(job());
            } catch (const std::exception& e) {
              err(e.what());
            }
          },
      .now = [this] { return now; },
  }};
};

struct NoticeCase {
  std::string name;
  std::string status;
  QString when_confirming;  // empty: no toast
  QString when_not;
};

class CaptureNoticeTest : public CaptureReviewsTest,
                          public testing::WithParamInterface<NoticeCase> {};

TEST_P(CaptureNoticeTest, ToastFollowsTheStatusAndTheConfirmationSwitch) {
  for (const bool on : {true, false}) {
    confirm = on;
    // Both switch positions share one toast manager, so the silent case compares counts: a toast
    // left from the first pass must not count against the second.
    const qsizetype before = toasts().size();
    reviews.handle(event(GetParam().status));
    const QString expected = on ? GetParam().when_confirming : GetParam().when_not;
    if (expected.isEmpty()) {
      EXPECT_EQ(toasts().size(), before) << "confirm " << on;
    } else {
      EXPECT_TRUE(toasts().contains(expected))
          << "confirm " << on << ": " << toasts().join('|').toStdString();
    }
  }
}

// The mixed case and outer blanks in one status check that it is normalised before it is matched.
// A bad domain stays silent in both positions, and only the enqueued status has a toast with
// confirmation off.
INSTANTIATE_TEST_SUITE_P(
    Table, CaptureNoticeTest,
    testing::Values(
        NoticeCase{"review_sent", "review-sent", "Confirm in browser: example.com", ""},
        NoticeCase{"review_send_failed", " Review-Send-Failed ",
                   "Couldn’t open the browser confirm overlay. Is the extension connected?", ""},
        NoticeCase{"drop_empty", "drop-empty", "Drop Empty for example.com.", ""},
        NoticeCase{"no_change", "no-change", "No Change for example.com.", ""},
        NoticeCase{"drop_self", "drop-self", "Drop Self for example.com.", ""},
        NoticeCase{"bad_domain", "drop-bad-domain", "", ""},
        NoticeCase{"enqueued", "enqueued", "Saved for example.com.", "Auto-saved example.com."}),
    test_support::CaseName());

TEST_F(CaptureReviewsTest, OtherEventsAreIgnored) {
  // The status alone would raise a toast and a reload, as the enqueued case shows, so this proves
  // that the event's kind is checked as well.
  reviews.handle(
      desktop::EngineEvent(Json{{"evt", "ws"}, {"status", "enqueued"}, {"domain", "example.com"}}));
  EXPECT_TRUE(toasts().isEmpty());
  EXPECT_EQ(reloads, 0);
}

TEST_F(CaptureReviewsTest, OneReviewDialogPerSiteAtATime) {
  reviews.handle(event("review-open"));
  reviews.handle(event("review-open"));
  ASSERT_EQ(dialogs().size(), 1);
  CaptureReviewDialog* dialog = dialogs().first();
  // The dialog must not take the keyboard focus from whatever the user is typing in when a capture
  // arrives.
  EXPECT_TRUE(dialog->testAttribute(Qt::WA_ShowWithoutActivating));
  EXPECT_EQ(child<QLineEdit>(*dialog, "UsernameField").text(), "bob");
  EXPECT_EQ(child<QLineEdit>(*dialog, "PasswordField").text(), "new-secret");
  EXPECT_EQ(child<QLineEdit>(*dialog, "PasswordField").echoMode(), QLineEdit::Password);
  EXPECT_EQ(child<QTimer>(*dialog, "AutoClose").interval(), CaptureReviewDialog::AUTO_CLOSE_MS);

  dialog->close();  // the close button: no dismissal, but the site may be offered again
  // The handler may let go of a closed review only once events are processed, so the test waits
  // before it offers the site again.
  ASSERT_TRUE(process_events_until([&] { return reviews.open_reviews().empty(); }));
  EXPECT_FALSE(toasts().contains("Capture dismissed for example.com."));
  reviews.handle(event("review-open"));
  EXPECT_EQ(dialogs().size(), 1);
}

TEST_F(CaptureReviewsTest, SaveWritesTheLoginAndSuppressesTheEngineEcho) {
  reviews.handle(event("review-open"));
  click("Save").act(*dialogs().first());  // bob is a second account: nothing to replace
  const Json vault = on_disk();
  const Json* entry = corvane::find_account(vault, "example.com", "bob");
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ((*entry)["password"], "new-secret");
  // The event carried only "/signin"; the stored address has gained the scheme and the captured
  // domain.
  EXPECT_EQ((*entry)["login_url"], "https://example.com/signin");
  EXPECT_EQ((*corvane::find_account(vault, "example.com", "ann"))["password"], "saved-secret");
  EXPECT_TRUE(toasts().contains("Saved for example.com."));
  EXPECT_EQ(reloads, 1);

  // The engine's own notice of the save follows: within 2.0 s it only reloads. (Its toast
  // would read "Auto-saved" once confirmation is off, which tells it from the save's own.)
  confirm = false;
  now += 1.9;
  reviews.handle(event("enqueued"));
  EXPECT_FALSE(toasts().contains("Auto-saved example.com."));
  EXPECT_EQ(reloads, 2);
  // The save happened at 1000.0. The notice at 1001.9 was still suppressed, while this one at
  // 1002.0 is shown, so exactly 2.0 s already lies outside the window. The view reloads in both
  // cases.
  now += 0.1;  // 2.0 s after the save
  reviews.handle(event("enqueued"));
  EXPECT_EQ(reloads, 3);
  EXPECT_TRUE(toasts().contains("Auto-saved example.com."));
}

TEST_F(CaptureReviewsTest, AnsweringNoToTheOverwriteKeepsTheDialogAndWritesNothing) {
  const Json before = on_disk();
  reviews.handle(event("review-open"));
  CaptureReviewDialog* dialog = dialogs().first();
  // ann's saved password would be replaced
  child<QLineEdit>(*dialog, "UsernameField").setText("ann");
  BoxSeen asked;
  {
    // The answer has to be in place before the click, because the question is asked while the
    // click is still being handled.
    ModalAnswers answers({answer_box(asked, "No")});
    click("Save").act(*dialog);
  }
  EXPECT_EQ(asked.text, "Replace saved password for ann on example.com?");
  // Comparing the whole document catches any write, not just a changed password for ann.
  EXPECT_EQ(on_disk(), before);
  EXPECT_TRUE(dialog->isVisible());
}

TEST(CaptureReviewDialog, LeftAloneItDismissesItselfAndWipesThePassword) {
  test_support::DesktopHarness harness;
  // Built directly, without the handler, so that the delay can be cut to 5 ms. The dialog lives on
  // the stack, which lets its password field still be inspected after it has closed.
  CaptureReviewDialog dialog("example.com", "bob", corvane::SecureString("pw"), "",
                             harness.engine(), nullptr, /*auto_close_ms=*/5);
  QString dismissed;
  QObject::connect(&dialog, &CaptureReviewDialog::dismissed,
                   [&](const QString& domain) { dismissed = domain; });
  dialog.show();
  ASSERT_TRUE(process_events_until([&] { return !dismissed.isEmpty(); }));
  EXPECT_EQ(dismissed, "example.com");
  EXPECT_TRUE(child<QLineEdit>(dialog, "PasswordField").text().isEmpty());
  EXPECT_FALSE(dialog.isVisible());
}

TEST_F(CaptureReviewsTest, DismissalIsToldAndTheSiteCanBeOfferedAgain) {
  reviews.handle(event("review-open"));
  // Cancel counts as a dismissal and is announced, unlike the close button, which ends the review
  // without a toast.
  click("Cancel").act(*dialogs().first());
  EXPECT_TRUE(toasts().contains("Capture dismissed for example.com."));
  ASSERT_TRUE(process_events_until([&] { return reviews.open_reviews().empty(); }));
}

TEST_F(CaptureReviewsTest, WithConfirmationOffTheReviewIsSavedInTheBackground) {
  confirm = false;
  // This site is not in the vault yet, so the save has to create the entry, and its display name
  // comes from the domain.
  reviews.handle(event("review-open", "newsite.org"));
  EXPECT_TRUE(dialogs().isEmpty());
  const Json vault = on_disk();
  const Json* entry = corvane::find_entry(vault, "newsite.org");
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ((*entry)["username"], "bob");
  EXPECT_EQ((*entry)["display_name"], "newsite.org");
  EXPECT_TRUE(toasts().contains("Saved to vault: newsite.org"));
  EXPECT_EQ(reloads, 1);
}

// Only the background save, which the user never saw, names an entry without a display name.
TEST(CaptureMutators, OnlyTheBackgroundSaveFillsABlankDisplayName) {
  Json vault = corvane::new_empty_document(1);
  corvane::upsert_entry(vault, "example.com", "ann", "pw");
  vault["entries"][0]["display_name"] = " ";
  // Copied before the first mutator runs, so both start from the same entry with a blank display
  // name.
  Json for_review = vault;
  // A mutator returns whether it changed the document. The captured password is empty here and the
  // account already exists, so filling in the name is the only change to report.
  EXPECT_TRUE(desktop::auto_save_mutator("example.com", "ann", {}, "")(vault));
  EXPECT_EQ(vault["entries"][0]["display_name"], "example.com");
  // With the name left alone nothing differs, hence false, and the empty captured password must
  // not overwrite the saved "pw".
  EXPECT_FALSE(desktop::review_save_mutator("example.com", "ann", {}, "")(for_review));
  EXPECT_EQ(for_review["entries"][0]["display_name"], " ");
  EXPECT_EQ(for_review["entries"][0]["password"], "pw");
}

}  // namespace
