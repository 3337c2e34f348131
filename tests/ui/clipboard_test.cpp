/*
 * Puts secrets on the application's clipboard and checks that they carry the hint for clipboard
 * managers and later disappear, but only while the clipboard still holds that exact text. Each
 * copy hands back a QPointer to its timer, so a test can read the delay, wait for the pointer to
 * turn null, or run the clearing at once with run_clearing_now. The clipboard is shared by the
 * whole process, so the fixture resets it before and after each test. The table at the end replays
 * what can happen during the wait and compares the text after each clearing, in scheduling order.
 */
#include "ui_qt/app/clipboard.hpp"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <functional>
#include <vector>

#include "support/case_name.hpp"
#include "ui/desktop_harness.hpp"
#include "ui/pending_clearings.hpp"

namespace {

using desktop::copy_then_clear_later;
using test_support::process_events_until;
using test_support::run_clearing_now;

QClipboard& clipboard() {
  return *QGuiApplication::clipboard();
}

class ClipboardTest : public testing::Test {
 protected:
  void SetUp() override { test_support::reset_clipboard(); }
  void TearDown() override { test_support::reset_clipboard(); }
};

TEST_F(ClipboardTest, CopiedTextIsMarkedAsASecretForClipboardManagers) {
  // A full minute, so that the clearing cannot run while the checks below still read the
  // clipboard.
  const QPointer<QTimer> clearing = copy_then_clear_later(QStringLiteral("hunter2"), 60000);
  const QMimeData* data = clipboard().mimeData();
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->text(), "hunter2");
  ASSERT_TRUE(data->hasFormat(QStringLiteral("x-kde-passwordManagerHint")));
  EXPECT_EQ(data->data(QStringLiteral("x-kde-passwordManagerHint")), QByteArray("secret"));

  // The pointer turns null once its timer is deleted, so this must hold before the reads through
  // it.
  ASSERT_FALSE(clearing.isNull());
  EXPECT_TRUE(clearing->isActive());
  EXPECT_TRUE(clearing->isSingleShot());
  EXPECT_EQ(clearing->interval(), 60000);
}

TEST_F(ClipboardTest, ClearsByItselfOnceTheDelayHasPassed) {
  const QPointer<QTimer> clearing = copy_then_clear_later(QStringLiteral("hunter2"), 5);
  EXPECT_EQ(clipboard().text(), "hunter2");
  ASSERT_TRUE(process_events_until([&clearing] { return clearing.isNull(); }));
  EXPECT_TRUE(clipboard().text().isEmpty());
  const QMimeData* after = clipboard().mimeData();
  // An emptied clipboard may report no mime data at all, or data without the hint; both will do.
  EXPECT_TRUE(after == nullptr || !after->hasFormat(QStringLiteral("x-kde-passwordManagerHint")));
}

TEST_F(ClipboardTest, WhatIsStillOursLeavesWhenTheProgramEnds) {
  copy_then_clear_later(QStringLiteral("hunter2"), 60000);
  // With a minute still to run on the timer, the text can only have gone through this call.
  desktop::clear_copied_secrets_now();
  EXPECT_TRUE(clipboard().text().isEmpty());
  EXPECT_TRUE(test_support::pending_clearings().isEmpty());

  copy_then_clear_later(QStringLiteral("hunter2"), 60000);
  clipboard().setText(QStringLiteral("lunch at noon"));  // the user's own copy stays
  desktop::clear_copied_secrets_now();
  EXPECT_EQ(clipboard().text(), "lunch at noon");
  EXPECT_TRUE(test_support::pending_clearings().isEmpty());
}

// What happens on the clipboard while the clearings wait, and what it holds after each clearing
// has run, in the order they were scheduled.
struct ClearCase {
  std::string name;
  std::function<std::vector<QPointer<QTimer>>()> meanwhile;
  std::vector<QString> after_each_clearing;
};

class ClearOnlyIfUnchangedTest : public ClipboardTest,
                                 public testing::WithParamInterface<ClearCase> {};

TEST_P(ClearOnlyIfUnchangedTest, ClearsOnlyTheTextItCopied) {
  const ClearCase& c = GetParam();
  const std::vector<QPointer<QTimer>> clearings = c.meanwhile();
  // The loop uses one index for both vectors, so a shorter list of expected texts would be read
  // past its end.
  ASSERT_EQ(clearings.size(), c.after_each_clearing.size());
  for (std::size_t i = 0; i < clearings.size(); ++i) {
    ASSERT_TRUE(run_clearing_now(clearings[i])) << "clearing " << i;
    EXPECT_EQ(clipboard().text(), c.after_each_clearing[i]) << "after clearing " << i;
  }
}

// Long enough that no timer fires by itself before the loop runs its clearing.
constexpr int DELAY_MS = 15000;

INSTANTIATE_TEST_SUITE_P(
    Table, ClearOnlyIfUnchangedTest,
    testing::Values(ClearCase{"unchanged_is_cleared",
                              [] {
                                return std::vector{copy_then_clear_later("hunter2", DELAY_MS)};
                              },
                              {""}},
                    ClearCase{"replaced_by_other_text_is_kept",
                              [] {
                                auto clearing = copy_then_clear_later("hunter2", DELAY_MS);
                                clipboard().setText("lunch at noon");
                                return std::vector{clearing};
                              },
                              {"lunch at noon"}},
                    ClearCase{"text_that_only_starts_alike_is_kept",
                              [] {
                                auto clearing = copy_then_clear_later("hunter2", DELAY_MS);
                                // The trailing space makes eight characters against the seven
                                // copied, so comparing only the beginning would clear text that is
                                // not ours.
                                clipboard().setText("hunter2 ");
                                return std::vector{clearing};
                              },
                              {"hunter2 "}},
                    ClearCase{"username_then_password_the_second_clearing_empties_it",
                              [] {
                                auto first = copy_then_clear_later("alice", DELAY_MS);
                                auto second = copy_then_clear_later("hunter2", DELAY_MS);
                                // The first clearing finds "hunter2" where it had put "alice" and
                                // leaves it; the second finds its own text and empties the
                                // clipboard.
                                return std::vector{first, second};
                              },
                              {"hunter2", ""}}),
    test_support::CaseName());

}  // namespace
