/*
 * Checks the small widgets and icon helpers against exact sizes, colours, timings and attribute
 * values, so a change in how they look shows up as a failed test. Most tests build one widget on
 * the stack, act on it through its public calls or a simulated click, and read the result back.
 * Animation tests move the animation's clock by hand instead of waiting. The application icon is
 * state shared by the whole process, so the test that sets it also clears it.
 */
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPropertyAnimation>
#include <QTest>

#include "ui_qt/app/resources.hpp"
#include "ui_qt/widgets/comfy_lineedit.hpp"
#include "ui_qt/widgets/logo_overlay.hpp"
#include "ui_qt/widgets/toggle_switch.hpp"
#include "ui_qt/widgets/windows_title_bar.hpp"

namespace {

using desktop::ToggleSwitch;

// Finds the knob's animation among the toggle's child objects by the property it drives. Returns
// null when no child animates "offset", so callers must assert on the result before using it.
QPropertyAnimation* offset_animation(ToggleSwitch& toggle) {
  for (auto* animation : toggle.findChildren<QPropertyAnimation*>()) {
    if (animation->propertyName() == "offset") return animation;
  }
  return nullptr;
}

TEST(ToggleSwitch, CreatedCheckedDrawsTheKnobAtTheRight) {
  ToggleSwitch toggle;
  toggle.setChecked(true);
  EXPECT_EQ(toggle.offset(), 1.0);
  EXPECT_EQ(toggle.size(), QSize(56, 28));
  EXPECT_EQ(toggle.cursor().shape(), Qt::PointingHandCursor);
  EXPECT_TRUE(toggle.isCheckable());
}

TEST(ToggleSwitch, AClickAnimatesTheKnobOver140MsInOutQuad) {
  ToggleSwitch toggle(nullptr, 60, 30);
  toggle.show();
  // The click has to come from the mouse: setChecked() puts the knob at its end position without a
  // visible run, as a later test checks.
  QTest::mouseClick(&toggle, Qt::LeftButton);
  ASSERT_TRUE(toggle.isChecked());
  QPropertyAnimation* animation = offset_animation(toggle);
  ASSERT_NE(animation, nullptr);
  EXPECT_EQ(animation->state(), QAbstractAnimation::Running);
  EXPECT_EQ(animation->duration(), 140);
  EXPECT_EQ(animation->easingCurve().type(), QEasingCurve::InOutQuad);
  EXPECT_EQ(animation->endValue().toDouble(), 1.0);

  animation->setCurrentTime(70);
  EXPECT_NEAR(toggle.offset(), 0.5, 1e-9);  // in-out quadratic: half-way at half-time
  // A quarter of the way through 140 ms the curve gives 2 * 0.25 * 0.25 = 0.125, which tells it
  // apart from a linear run that would be at 0.25.
  animation->setCurrentTime(35);
  EXPECT_NEAR(toggle.offset(), 0.125, 1e-9);
  animation->setCurrentTime(140);
  EXPECT_EQ(toggle.offset(), 1.0);
}

TEST(ToggleSwitch, SetCheckedPutsTheKnobAtTheEndAtOnce) {
  ToggleSwitch toggle;
  toggle.setChecked(true);
  EXPECT_EQ(toggle.offset(), 1.0);
  toggle.setChecked(false);
  EXPECT_EQ(toggle.offset(), 0.0);
}

TEST(ToggleSwitch, TrackColourChangesAtOnceOnToggle) {
  ToggleSwitch toggle;
  toggle.show();
  QTest::mouseClick(&toggle, Qt::LeftButton);
  // Grabbed without letting the event loop run on, so the animation has barely begun. The pixel
  // read is 8 from the right edge at mid-height, (48, 14) at the default size of 56 by 28, where
  // the knob arrives last.
  const QImage image = toggle.grab().toImage();
  // Right at the start of the animation the knob is still at the left, the track already green.
  EXPECT_EQ(image.pixelColor(toggle.width() - 8, toggle.height() / 2), QColor("#35c46a"));
}

TEST(LogoOverlay, ShowsTheBuiltInLogoAndNeverCatchesClicks) {
  desktop::LogoOverlay overlay;  // the images travel inside the program, not beside it
  EXPECT_FALSE(overlay.pixmap().isNull());
  EXPECT_TRUE(overlay.testAttribute(Qt::WA_TransparentForMouseEvents));
  EXPECT_EQ(overlay.size(), QSize(125, 75));
  EXPECT_EQ(overlay.objectName(), "BigLogoOverlay");
  overlay.set_overlay_size(200, 120);
  EXPECT_EQ(overlay.size(), QSize(200, 120));
}

TEST(AppIcon, LoadsFromTheImagesBuiltIntoTheProgram) {
  const QIcon icon = desktop::_app_icon();
  EXPECT_FALSE(icon.isNull());
  // A QIcon made from a path that cannot be read may still be non-null, so the list of sizes is
  // what proves that an image was loaded.
  EXPECT_FALSE(icon.availableSizes().isEmpty());
}

TEST(AppIcon, TheWindowReusesTheApplicationIconWhereItIsTheSameFile) {
  EXPECT_FALSE(desktop::window_icon(corvane::Platform::Linux).availableSizes().isEmpty());

  QPixmap square(16, 16);
  square.fill(Qt::red);
  const QIcon application_icon(square);
  QGuiApplication::setWindowIcon(application_icon);
  // Copies of a QIcon share one cache key, so equal keys mean the very same icon was handed back
  // and not a second one loaded from the file.
  EXPECT_EQ(desktop::window_icon(corvane::Platform::Linux).cacheKey(), application_icon.cacheKey());
  EXPECT_EQ(desktop::window_icon(corvane::Platform::Windows).cacheKey(),
            application_icon.cacheKey());
  // On macOS the application icon comes from another file: the window reads its own.
  const QIcon mac_window_icon = desktop::window_icon(corvane::Platform::macOS);
  EXPECT_NE(mac_window_icon.cacheKey(), application_icon.cacheKey());
  EXPECT_TRUE(mac_window_icon.availableSizes().contains(QSize(16, 16)));
  // Failed EXPECT checks do not leave the test early, so this reset is reached after them too and
  // later tests do not inherit the red square.
  QGuiApplication::setWindowIcon(QIcon());
}

TEST(ComfyLineEdit, GrowsWithALargeFontAndKeepsTheMinimumOtherwise) {
  QLineEdit small;
  QFont small_font = small.font();
  small_font.setPixelSize(10);
  small.setFont(small_font);
  desktop::_comfy_lineedit(small);
  EXPECT_EQ(small.minimumHeight(), 40);

  QLineEdit large;
  QFont font = large.font();
  font.setPointSize(40);
  large.setFont(font);
  desktop::_comfy_lineedit(large);
  // The height follows the font's own metrics plus 22 pixels, with 40 as the floor; the 10-pixel
  // font above stays under that floor.
  EXPECT_EQ(large.minimumHeight(), QFontMetrics(font).height() + 22);
  EXPECT_GT(large.minimumHeight(), 40);
}

TEST(WindowsTitleBar, AttributesInOrderWithTheExactVariantsBorder) {
  using desktop::TitleBarAttribute;
  // Vector equality makes the order part of the contract. Colours are packed with the first
  // component in the lowest byte: 10 + 12 * 256 + 18 * 65536 = 1182730.
  const std::vector<TitleBarAttribute> dark{{20, 1},
                                            {19, 1},
                                            {35, 10 + 12 * 256 + 18 * 65536},
                                            {34, 10 + 12 * 256 + 18 * 65536},
                                            {36, 230 + 235 * 256 + 245 * 65536}};
  EXPECT_EQ(desktop::title_bar_attributes(false), dark);
  std::vector<TitleBarAttribute> exact = dark;
  // The exact variant differs from the dark one in the entry at index 3 alone.
  exact[3].value = 22 + 34 * 256 + 66 * 65536;
  EXPECT_EQ(desktop::title_bar_attributes(true), exact);
}

TEST(WindowsTitleBar, DoesNothingOnThisSystem) {
  QWidget window;
  const QString before = window.windowTitle();
  desktop::_win_try_set_titlebar_dark(window);
  desktop::_win_try_set_titlebar_exact(window);
  EXPECT_EQ(window.windowTitle(), before);
  // Asking a widget for its window handle would create the native window and set this attribute.
  EXPECT_FALSE(window.testAttribute(Qt::WA_WState_Created));  // no native window was asked for
}

}  // namespace
