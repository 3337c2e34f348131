/*
 * Checks where toasts stand, how long they live and how they leave, in a main window that is
 * really shown. Tests push messages and read the manager's list, which runs from the oldest to the
 * newest. Places are mostly read from target(), since a toast is still sliding towards it just
 * after the push. Where the end of an animation matters, it is skipped to by hand, and the event
 * loop then runs until the toast is gone.
 */
#include "ui_qt/app/toast_manager.hpp"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QMainWindow>
#include <QPropertyAnimation>
#include <QStyle>
#include <QTest>

#include "ui/desktop_harness.hpp"

namespace {

using desktop::Toast;
using desktop::ToastKind;
using desktop::ToastManager;
using test_support::process_events_until;

// A main window with a central widget, its toast manager over the whole window.
class ToastManagerTest : public testing::Test {
 protected:
  // This is SetUp() and not a constructor because ASSERT macros can't be used in a constructor.
  void SetUp() override {
    window.setCentralWidget(new QWidget(&window));
    window.resize(700, 500);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    manager = new ToastManager(&window);
    manager->setGeometry(window.rect());
    manager->show();
  }

  // Toast positions are compared in global coordinates, so the central widget's corner is mapped
  // to them.
  QRect anchor() const {
    const QWidget* central = window.centralWidget();
    return {central->mapToGlobal(QPoint(0, 0)), central->size()};
  }

  // Jumping to the end stops a running animation as if it had played out, so whatever waits for
  // its finish happens without the delay.
  static void finish_animations(Toast* toast) {
    for (auto* animation : toast->findChildren<QPropertyAnimation*>()) {
      animation->setCurrentTime(animation->duration());
    }
  }

  QMainWindow window;
  ToastManager* manager = nullptr;
};

TEST_F(ToastManagerTest, NewestStandsInTheBottomRightCornerAndOlderOnesStackUpwards) {
  manager->push("First");
  manager->push("Second");
  const QList<Toast*> toasts = manager->toasts();
  ASSERT_EQ(toasts.size(), 2);
  const QRect area = anchor();
  const Toast* newest = toasts[1];
  const Toast* older = toasts[0];
  EXPECT_EQ(newest->width(), 420);
  // QRect::right() is left + width - 1, so 1 is added to get the true edge. For an area 700 wide
  // that starts at 0, x is 699 + 1 - 16 - 420 = 264. The 16 is the margin, and the 8 below is the
  // gap between toasts.
  EXPECT_EQ(newest->target(),
            QPoint(area.right() + 1 - 16 - 420, area.bottom() + 1 - 16 - newest->height()));
  EXPECT_EQ(older->target(),
            QPoint(newest->target()->x(), newest->target()->y() - 8 - older->height()));
  // The newest slides in from 8 px below its place and fades in over 180 ms.
  for (auto* animation : newest->findChildren<QPropertyAnimation*>()) {
    EXPECT_EQ(animation->duration(), 180);
    EXPECT_EQ(animation->state(), QAbstractAnimation::Running);
  }
}

TEST_F(ToastManagerTest, RepeatOfAVisibleToastExtendsItsLifeInsteadOfStacking) {
  manager->push("Saved.", ToastKind::success, 2600);
  Toast* toast = manager->toasts().front();
  QElapsedTimer since_before;
  // Started before the first reading, so the elapsed time covers at least the span between the two
  // readings.
  since_before.start();
  const int before = toast->remaining_ms();
  // The spaces around the text don't make it a different message.
  manager->push("  Saved. ", ToastKind::success, 2600);
  ASSERT_EQ(manager->toasts().size(), 1);
  // What was left, less the time that passed since, plus 1.2 s.
  const int after = toast->remaining_ms();
  EXPECT_LE(after, before + 1200);
  // With 2600 ms left and 5 ms elapsed, the new value has to lie between 3794 and 3800; the last 1
  // allows for rounding to whole milliseconds.
  EXPECT_GE(after, before + 1200 - static_cast<int>(since_before.elapsed()) - 1);

  manager->push("Saved.", ToastKind::info);  // another kind is another toast
  EXPECT_EQ(manager->toasts().size(), 2);
}

TEST_F(ToastManagerTest, AFourthMessagePushesOutTheOldestAndTheOthersMoveUp) {
  manager->push("one");
  manager->push("two");
  manager->push("three");
  // A copy of the list, which keeps the first toast within reach after the manager has dropped it.
  const QList<Toast*> first_three = manager->toasts();
  // Copied as points, because the targets themselves change with the next push.
  const QPoint two_before = *first_three[1]->target();
  const QPoint three_before = *first_three[2]->target();

  manager->push("four");
  const QList<Toast*> now = manager->toasts();
  // The pushed-out toast leaves the list at once, though it still exists while it fades.
  ASSERT_EQ(now.size(), 3);
  EXPECT_EQ(now[0]->message(), "two");
  EXPECT_EQ(now[2]->message(), "four");
  EXPECT_TRUE(first_three[0]->closing());
  EXPECT_LT(now[0]->target()->y(), two_before.y());
  EXPECT_LT(now[1]->target()->y(), three_before.y());

  // The pushed-out toast fades out and is deleted.
  QPointer<Toast> oldest = first_three[0];
  // Once the fade has ended, the event loop deletes the toast and the QPointer turns null.
  finish_animations(oldest);
  EXPECT_TRUE(process_events_until([&] { return oldest.isNull(); }));
}

TEST_F(ToastManagerTest, LongTextWrapsInsideTheLabelAndTheStackMovesUp) {
  manager->push("short");
  const QPoint short_alone = *manager->toasts().front()->target();
  manager->push(QString("A long message that goes on. ").repeated(12));
  const QList<Toast*> toasts = manager->toasts();
  EXPECT_EQ(toasts[1]->width(), 420);
  EXPECT_GT(toasts[1]->height(), toasts[0]->height() * 2);
  // The short toast rises by exactly the height of the long one plus the gap of 8.
  EXPECT_EQ(toasts[0]->target()->y(), short_alone.y() - toasts[1]->height() - 8);
}

TEST_F(ToastManagerTest, ResizingTheWindowMovesVisibleToastsAtOnce) {
  manager->push("stays visible");
  Toast* toast = manager->toasts().front();
  // Ends the slide-in first, so that it can't move the toast after the resize.
  finish_animations(toast);
  window.resize(900, 640);
  // A plain QMainWindow doesn't resize the manager, so the test passes the new size on.
  manager->setGeometry(window.rect());
  const QRect area = anchor();
  // Reads pos() and not target(): after a resize the toast has to be in place already, without
  // sliding there.
  EXPECT_EQ(toast->pos(),
            QPoint(area.right() + 1 - 16 - 420, area.bottom() + 1 - 16 - toast->height()));
}

TEST_F(ToastManagerTest, EachKindHasItsOwnBorderAndIcon) {
  struct Look {
    ToastKind kind;
    const char* border_colour;
    QStyle::StandardPixmap icon;
  };
  for (const Look& look : {Look{ToastKind::info, "#5b8cff", QStyle::SP_MessageBoxInformation},
                           Look{ToastKind::success, "#1f7a5b", QStyle::SP_DialogApplyButton},
                           Look{ToastKind::warn, "#b68b2e", QStyle::SP_MessageBoxWarning},
                           Look{ToastKind::error, "#b44a4a", QStyle::SP_MessageBoxCritical}}) {
    const auto style = desktop::toast_kind_style(look.kind);
    EXPECT_STREQ(style.border_colour, look.border_colour);
    EXPECT_EQ(style.standard_icon, look.icon);
  }
}

TEST_F(ToastManagerTest, LifeTimerClosesTheToastWhichThenLeavesTheList) {
  manager->push("brief", ToastKind::info, 1);
  QPointer<Toast> toast = manager->toasts().front();
  // The toast may be deleted before the condition is looked at, so a null pointer counts as closed
  // too.
  ASSERT_TRUE(process_events_until([&] { return toast.isNull() || toast->closing(); }));
  if (toast) finish_animations(toast);
  EXPECT_TRUE(process_events_until([&] { return manager->toasts().isEmpty(); }));
}

}  // namespace
