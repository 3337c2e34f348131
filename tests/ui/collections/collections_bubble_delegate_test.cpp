/*
 * Pins the sizes and places of the bubbles in the collections tree, and checks that the remove
 * mark shows only under the mouse. The geometry checks call static functions of the delegate with
 * plain numbers and need no window; the painting check opens the whole window and compares grabbed
 * pixels.
 */
#include "ui_qt/collections/collections_bubble_delegate.hpp"

#include <gtest/gtest.h>

#include <QImage>

#include "support/case_name.hpp"
#include "ui/collections/collections_fixture.hpp"

namespace {

using desktop::CollectionsBubbleDelegate;

// The count's share of a collection row: 28% of the text area, kept between 60 and 120 pixels.
struct CapCase {
  std::string name;
  int text_width;
  int cap;
};

class CollectionsCountCapTest : public testing::TestWithParam<CapCase> {};

TEST_P(CollectionsCountCapTest, CountGetsItsShareWithinBounds) {
  EXPECT_EQ(CollectionsBubbleDelegate::count_cap(GetParam().text_width), GetParam().cap);
}

// 28% of 100 is 28, raised to 60; of 300 exactly 84; of 301 it is 84.28, cut to 84; of 1000 it is
// 280, held at 120.
INSTANTIATE_TEST_SUITE_P(Collections, CollectionsCountCapTest,
                         testing::Values(CapCase{"narrow", 100, 60}, CapCase{"share", 300, 84},
                                         CapCase{"rounded_down", 301, 84},
                                         CapCase{"wide", 1000, 120}),
                         test_support::CaseName());

TEST(CollectionsBubbleGeometry, SiteBubblesSitIndentedAndTheMarkAtTheirRightEnd) {
  // QRect corners are inclusive, so this row ends at x 399 and y 103: the bubble keeps 8 pixels at
  // the sides and 6 above and below, and a site's left edge moves in 18 more.
  const QRect row(0, 52, 400, 52);
  EXPECT_EQ(CollectionsBubbleDelegate::bubble_rect(row, false),
            QRect(QPoint(8, 58), QPoint(391, 97)));
  EXPECT_EQ(CollectionsBubbleDelegate::bubble_rect(row, true),
            QRect(QPoint(26, 58), QPoint(391, 97)));
  EXPECT_EQ(CollectionsBubbleDelegate::remove_box(row), QRect(366, 69, 16, 16));
}

class CollectionsBubblePaintTest : public test_support::CollectionsWindow {
 protected:
  QRgb pixel_at(QPoint at) {
    const QImage image = tree().viewport()->grab().toImage();
    // The grabbed image is in device pixels: at a ratio of 2, point (10, 20) is found at (20, 40).
    const qreal scale = image.devicePixelRatio();
    return image.pixel(QPoint(static_cast<int>(at.x() * scale), static_cast<int>(at.y() * scale)));
  }
};

TEST_F(CollectionsBubblePaintTest, TheMarkIsPaintedOnlyOnTheHoveredSiteRow) {
  collection("c1").setExpanded(true);
  QTreeWidgetItem& other = site("c1", "other.org");
  QTreeWidgetItem& example = site("c1", "example.com");
  // The mark's centre, compared with a plain spot of the same bubble a little to its left.
  const auto marked = [this](QTreeWidgetItem& row) {
    return pixel_at(mark_of(row)) != pixel_at(mark_of(row) - QPoint(30, 0));
  };
  EXPECT_FALSE(marked(other));

  send_mouse(QEvent::MouseMove, centre_of(other));

  EXPECT_TRUE(marked(other));
  EXPECT_FALSE(marked(example));
}

}  // namespace
