/*
 * Drives the settings tab inside a main window and checks every change where it has to land: on
 * screen, in the stored UI settings, in the vault file or in the autostart directory. The shared
 * fixture restores an account with an empty vault and then builds the window over it. Tests click
 * a switch or call a window method, then read the result back from outside the tab. The padding
 * and style sheet tests need no window, as they call plain functions of the font size.
 */
#include "ui_qt/settings/settings_tab.hpp"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QLabel>

#include "corvane/vault/file_ops.hpp"
#include "corvane/vault/vault_document.hpp"
#include "corvane/vault/vault_format.hpp"
#include "corvane/vault/vaultio.hpp"
#include "support/case_name.hpp"
#include "support/manual_clock.hpp"
#include "ui/desktop_harness.hpp"
#include "ui/modal_answers.hpp"
#include "ui_qt/app/toast_manager.hpp"
#include "ui_qt/style/app_font.hpp"
#include "ui_qt/widgets/toggle_switch.hpp"

namespace {

using corvane::Json;
using desktop::MainWindow;
using test_support::child;
using test_support::click;
using test_support::ModalAnswers;
using test_support::process_events_until;
using test_support::ui_setting;

class SettingsTabTest : public testing::Test {
 protected:
  // The order matters: stored UI settings outlive a single test, so they go first, and the account
  // has to be there before the window that reads it is built.
  SettingsTabTest() {
    test_support::clear_ui_settings();
    harness.host->restore_account(test_support::DesktopHarness::VAULT_KEY,
                                  corvane::new_empty_document(1));
    window = std::make_unique<MainWindow>(*harness.host, harness.notify);
  }

  desktop::SettingsTab& tab() { return window->settings_tab(); }
  desktop::ToggleSwitch& capture_confirm_switch() {
    return child<desktop::ToggleSwitch>(tab(), "CaptureConfirmSwitch");
  }
  desktop::ToggleSwitch& autostart_switch() {
    return child<desktop::ToggleSwitch>(tab(), "AutoStartSwitch");
  }

  // Reads and decrypts the file anew on each call, so an expectation on it proves what was saved
  // and not merely what the engine holds in memory. The key has to be the one the constructor
  // passed to restore_account().
  Json on_disk() const {
    return corvane::_unwrap_any(corvane::read_file(harness.directory.path() / "vault.enc"),
                                test_support::DesktopHarness::VAULT_KEY);
  }

  // Dereferences window, so it can't be used once a test has reset it.
  QStringList toast_texts() { return test_support::toast_messages(*window); }

  // Declared before window so that it is destroyed after it: the window is built on the harness's
  // host and notifier.
  test_support::DesktopHarness harness;
  std::unique_ptr<MainWindow> window;
};

// One step of the font size: start is applied first, delta is the change asked for, and result is
// the size after the limits are applied.
struct FontCase {
  std::string name;
  int start;
  int delta;
  int result;
};

// Takes WithParamInterface and not TestWithParam, because SettingsTabTest already derives from
// testing::Test and a second Test base would be ambiguous.
class FontStepTest : public SettingsTabTest, public testing::WithParamInterface<FontCase> {};

TEST_P(FontStepTest, StaysBetweenNineAndThirtyTwoAndIsStored) {
  // The application font is shared by the whole process, so each case sets its own starting size
  // and doesn't inherit the one left by the case before.
  window->_apply_app_font(GetParam().start);
  window->adjust_font(GetParam().delta);
  // One size has to show up in four places: the application font, the stored setting, the label in
  // the tab and the window's style sheet.
  EXPECT_EQ(QApplication::font().pointSize(), GetParam().result);
  EXPECT_EQ(ui_setting("font_size").toInt(), GetParam().result);
  EXPECT_EQ(test_support::font_size_shown(tab()), QStringLiteral("%1 pt").arg(GetParam().result));
  EXPECT_EQ(window->styleSheet(), desktop::window_style_sheet(GetParam().result));
}

// The last two cases sit on the limits: 9 - 1 = 8 is held at 9, and 32 + 1 = 33 is held at 32.
INSTANTIATE_TEST_SUITE_P(Table, FontStepTest,
                         testing::Values(FontCase{"larger", 12, 1, 13},
                                         FontCase{"smaller", 12, -1, 11},
                                         FontCase{"not_below_nine", 9, -1, 9},
                                         FontCase{"not_above_thirty_two", 32, 1, 32}),
                         test_support::CaseName());

struct PaddingCase {
  std::string name;
  int size;
  desktop::ItemPadding padding;
};

class ItemPaddingTest : public testing::TestWithParam<PaddingCase> {};

// Checks the numbers on their own and then their use in the style sheet, where the vertical
// padding is written before the horizontal one.
TEST_P(ItemPaddingTest, FortyAndThirtyPercentAtLeastFourHalfToEven) {
  EXPECT_EQ(desktop::item_padding(GetParam().size), GetParam().padding);
  EXPECT_TRUE(desktop::window_style_sheet(GetParam().size)
                  .contains(QStringLiteral("padding: %1px %2px;")
                                .arg(GetParam().padding.vertical)
                                .arg(GetParam().padding.horizontal)));
}

// Size 12 gives 4.8 and 3.6, rounded to 5 and 4. Size 15 gives 6 and 4.5, and the tie goes to the
// even 4. Size 9 gives 3.6 and 2.7, where the second would round to 3 and is raised to the minimum
// of 4.
INSTANTIATE_TEST_SUITE_P(Table, ItemPaddingTest,
                         testing::Values(PaddingCase{"size_9", 9, {4, 4}},
                                         PaddingCase{"size_12", 12, {5, 4}},
                                         PaddingCase{"size_15_ties_to_even", 15, {6, 4}},
                                         PaddingCase{"size_32", 32, {13, 10}}),
                         test_support::CaseName());

// Tooltips are one point smaller than the rest, so at the smallest font size of 9 they get 8: the
// lower limit of the font size doesn't apply to them.
TEST(WindowStyleSheet, FollowsTheSize) {
  const QString sheet = desktop::window_style_sheet(15);
  EXPECT_TRUE(sheet.contains("* { font-size: 15pt; }"));
  EXPECT_TRUE(sheet.contains("QToolTip { font-size: 14pt; }"));
  EXPECT_TRUE(desktop::window_style_sheet(9).contains("QToolTip { font-size: 8pt; }"));
  EXPECT_TRUE(sheet.contains("#HeaderBar { background-color: rgba(10,12,18,245); border: 0; }"));
  EXPECT_TRUE(sheet.contains("QPushButton#DangerCancel:pressed"));
}

TEST_F(SettingsTabTest, CaptureConfirmationWritesBothVaultSettingsAndTheLocalCopy) {
  EXPECT_FALSE(tab().capture_confirm_checked());
  // The file is read right after the click with no turn of the event loop between, so the switch
  // has to finish saving before click() returns.
  capture_confirm_switch().click();
  const Json vault = on_disk();
  // The same choice is kept under two keys, and a change has to write both or they would disagree.
  EXPECT_EQ(vault["settings"]["capture_confirm"], true);
  EXPECT_EQ(vault["settings"]["require_capture_confirm"], true);
  EXPECT_EQ(ui_setting("capture_confirm").toInt(), 1);
  EXPECT_TRUE(toast_texts().contains("Capture confirmation: ON"));

  capture_confirm_switch().click();
  EXPECT_EQ(on_disk()["settings"]["require_capture_confirm"], false);
  EXPECT_TRUE(toast_texts().contains("Capture confirmation: OFF"));

  // A window built later shows what the vault says.
  capture_confirm_switch().click();
  // The third click left the setting on, which differs from the initial off, so the new window
  // can't pass by showing a default. The old window goes first, so nothing is carried over from
  // it.
  window.reset();
  MainWindow next(*harness.host, harness.notify);
  EXPECT_TRUE(next.settings_tab().capture_confirm_checked());
}

// At start-up the window is built before the vault is loaded; once it is, the switch and the
// captures it governs follow the saved setting, not the empty vault seen while building.
TEST(SettingsTabAtStartUp, TheSwitchShowsTheLoadedVaultsCaptureConfirmation) {
  test_support::clear_ui_settings();
  test_support::DesktopHarness harness;
  Json saved = corvane::new_empty_document(1);
  saved["settings"]["capture_confirm"] = true;
  const test_support::ManualClock clock;
  // Saved by a separate VaultIO straight into the harness directory, so the engine first meets
  // this document when it loads. It has to be under VAULT_KEY, as a vault under another key makes
  // the load throw.
  corvane::VaultIO(corvane::VaultFiles::in(harness.directory.path()), clock, {})
      .save_vault(saved, test_support::DesktopHarness::VAULT_KEY);

  MainWindow window(*harness.host, harness.notify);
  harness.host->ensure_engine_started();
  // Has to follow ensure_engine_started(), because before that the saved document hasn't been
  // loaded and there is nothing new to show.
  window.show_loaded_vault();

  EXPECT_TRUE(window.settings_tab().capture_confirm_checked());
  EXPECT_TRUE(window._capture_confirm_enabled());
  // Showing the loaded setting is not a change of it: nothing is written back.
  EXPECT_FALSE(ui_setting("capture_confirm").isValid());
}

TEST_F(SettingsTabTest, SwitchesAreCheckBoxesToAScreenReader) {
  for (desktop::ToggleSwitch* toggle : {&capture_confirm_switch(), &autostart_switch()}) {
    // The result may be null, hence the ASSERT before it is dereferenced.
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(toggle);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::CheckBox);
    EXPECT_FALSE(accessible->text(QAccessible::Name).isEmpty());
    // Compared with the switch itself and not with a fixed value, so the check holds whatever
    // state each switch starts in.
    EXPECT_EQ(accessible->state().checked, toggle->isChecked());
  }
  EXPECT_EQ(QAccessible::queryAccessibleInterface(&autostart_switch())->text(QAccessible::Name),
            "Launch Talvane on device start");
}

TEST_F(SettingsTabTest, StartupSwitchRegistersAndRemovesTheAutostartEntry) {
  const auto entry = std::filesystem::path(qEnvironmentVariable("XDG_CONFIG_HOME").toStdString()) /
                     "autostart" / "talvane.desktop";
  // Removing a missing file is no error. With any leftover gone, finding the entry after the click
  // proves that the click wrote it.
  std::filesystem::remove(entry);
  EXPECT_FALSE(autostart_switch().isChecked());
  autostart_switch().click();
  EXPECT_TRUE(std::filesystem::exists(entry));
  EXPECT_EQ(ui_setting("launch_on_start").toInt(), 1);
  EXPECT_TRUE(toast_texts().contains("Launch on start: ON"));
  autostart_switch().click();
  EXPECT_FALSE(std::filesystem::exists(entry));
  EXPECT_TRUE(toast_texts().contains("Launch on start: OFF"));
}

TEST_F(SettingsTabTest, FactoryResetAskedNoChangesNothing) {
  // A copy, not a reference, so that a change to the store would show in the comparison at the
  // end.
  const auto record = harness.store->items;
  {
    // The answer has to be in place before the call, since _factory_reset() asks its question
    // while it runs.
    ModalAnswers answers({click("No")});
    tab()._factory_reset();
  }
  EXPECT_EQ(harness.store->items, record);
}

TEST_F(SettingsTabTest, FactoryResetDeletesTheSecretsKeepsTheVaultAndCloses) {
  // Raw encrypted bytes are enough to show that the file is untouched, and comparing them needs no
  // key.
  const corvane::Bytes vault_before = corvane::read_file(harness.directory.path() / "vault.enc");
  // Without this the window would count as not visible from the start, and the wait for it to
  // close would prove nothing.
  window->show();
  {
    ModalAnswers answers({click("Yes")});
    tab()._factory_reset();
  }
  EXPECT_TRUE(harness.store->items.empty());
  EXPECT_TRUE(toast_texts().contains("Secrets cleared. Please restart the app."));
  ASSERT_TRUE(process_events_until([&] { return !window->isVisible(); }));
  EXPECT_EQ(corvane::read_file(harness.directory.path() / "vault.enc"), vault_before);
}

}  // namespace
