// The question whether a new extension may pair: what it says, that Deny is what Enter and Escape
// give, and that it goes away when the engine ends it. Its answer reaching a waiting claim is
// checked end to end, in a real browser against the real program (tests/browser/test_pairing.py).
#include <QMessageBox>
#include <QPushButton>

#include "ui/desktop_harness.hpp"
#include "ui_qt/browser/pair_consent_question.hpp"

namespace {

using corvane::Json;
using desktop::EngineEvent;

EngineEvent asked(std::uint64_t request_id) {
  return EngineEvent(Json{{"evt", "pair"},
                          {"status", "consent_asked"},
                          {"request_id", request_id},
                          {"ext_id", "abcdefghijklmnopabcdefghijklmnop"},
                          {"program", "chromium (pid 4242)"}});
}

EngineEvent ended(std::uint64_t request_id) {
  return EngineEvent(Json{
      {"evt", "pair"}, {"status", "consent_ended"}, {"request_id", request_id}, {"outcome", "x"}});
}

QMessageBox* open_question(QWidget& window) {
  for (auto* box : window.findChildren<QMessageBox*>()) {
    if (box->isVisible()) return box;
  }
  return nullptr;
}

TEST(PairConsentQuestion, NamesTheExtensionAndItsProgramWithDenyAsTheDefault) {
  test_support::DesktopHarness harness;
  QWidget window;
  desktop::PairConsentQuestion question(harness.engine(), window);
  question.handle(asked(7));
  QMessageBox* box = open_question(window);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->windowTitle(), "Pair browser extension");
  EXPECT_TRUE(box->text().contains("Extension ID: abcdefghijklmnopabcdefghijklmnop"));
  EXPECT_TRUE(box->text().contains("Program: chromium (pid 4242)"));
  ASSERT_NE(box->defaultButton(), nullptr);
  EXPECT_EQ(box->defaultButton()->text(), "Deny");
  EXPECT_EQ(box->escapeButton(), box->defaultButton());
  QStringList buttons;
  for (auto* button : box->buttons()) buttons << button->text();
  buttons.sort();
  EXPECT_EQ(buttons, (QStringList{"Allow", "Deny"}));
}

TEST(PairConsentQuestion, AnUnknownProgramIsSaidToBeUnknown) {
  EXPECT_TRUE(desktop::pair_consent_text("id", "").contains("Program: unknown"));
}

TEST(PairConsentQuestion, ClosesWhenTheEngineEndsItsQuestionOnly) {
  test_support::DesktopHarness harness;
  QWidget window;
  desktop::PairConsentQuestion question(harness.engine(), window);
  question.handle(asked(3));
  ASSERT_NE(open_question(window), nullptr);
  question.handle(ended(2));
  question.handle(EngineEvent(Json{{"evt", "ws"}, {"status", "closed"}}));
  EXPECT_NE(open_question(window), nullptr);
  question.handle(ended(3));
  EXPECT_EQ(open_question(window), nullptr);
}

}  // namespace
