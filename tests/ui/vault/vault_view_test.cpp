// The tabs' shared view of the vault: a burst of changes is one reload per tab, on the next turn
// of the event loop, and a use is recorded and heard.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSettings>
#include <vector>

#include "ui/desktop_harness.hpp"
#include "ui_qt/vault/vault_view.hpp"

namespace {

using desktop::VaultPart;
using desktop::VaultParts;

class VaultViewTest : public testing::Test {
 protected:
  VaultViewTest() {
    QObject::connect(&view, &desktop::VaultView::changed,
                     [this](VaultParts parts) { heard.push_back(parts); });
  }

  QSettings settings{QStringLiteral("Talvane"), QStringLiteral("TalvaneUI")};
  desktop::VaultView view{settings};
  std::vector<VaultParts> heard;
};

TEST_F(VaultViewTest, ABurstOfChangesIsHeardOnceOnTheNextTurnWithEveryPartItTouched) {
  view.mark_changed(VaultPart::logins);
  view.mark_changed(VaultPart::logins);
  view.mark_changed(VaultPart::collections);
  EXPECT_TRUE(heard.empty());  // not while the burst goes on

  ASSERT_TRUE(test_support::process_events_until([this] { return !heard.empty(); }));
  QCoreApplication::processEvents();
  EXPECT_EQ(heard, std::vector<VaultParts>{VaultPart::logins | VaultPart::collections});

  view.mark_changed(VaultPart::collections);  // a later change is heard again
  ASSERT_TRUE(test_support::process_events_until([this] { return heard.size() == 2; }));
  EXPECT_EQ(heard.back(), VaultParts(VaultPart::collections));
}

TEST_F(VaultViewTest, NothingChangedIsNotHeardAndALoadedVaultIsHeardAtOnce) {
  view.mark_changed(VaultParts());
  QCoreApplication::processEvents();
  EXPECT_TRUE(heard.empty());

  view.reload_now();
  EXPECT_EQ(heard, std::vector<VaultParts>{VaultPart::logins | VaultPart::collections});
}

TEST_F(VaultViewTest, AUseIsRecordedAndHeardAndANamelessOneIsNot) {
  std::vector<QString> used;
  QObject::connect(&view, &desktop::VaultView::used,
                   [&used](const QString& domain) { used.push_back(domain); });
  view.mark_used(QString());
  view.mark_used(QStringLiteral("example.com"));

  EXPECT_EQ(used, std::vector<QString>{QStringLiteral("example.com")});
  EXPECT_GT(view.last_used().last_used(QStringLiteral("example.com")), 0.0);
  EXPECT_EQ(view.last_used().last_used(QString()), 0.0);
}

}  // namespace
