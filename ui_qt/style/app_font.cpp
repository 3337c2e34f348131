/*
 * Turns one font size into the main window's style sheet by deriving the tree row padding from it
 * and filling both into a fixed template.
 */
#include "ui_qt/style/app_font.hpp"

#include <algorithm>
#include <cmath>

namespace desktop {
namespace {

// std::nearbyint rounds half to even in the default rounding mode.
int rounded_half_to_even(double value) {
  return static_cast<int>(std::nearbyint(value));
}

}  // namespace

ItemPadding item_padding(int size) {
  // Size 12 gives 4.8 and 3.6, hence 5 vertical and, through the minimum, 4 horizontal. Size 15
  // gives 6 and 4.5, and the tie goes to the even 4.
  return {rounded_half_to_even(std::max(4.0, size * 0.4)),
          rounded_half_to_even(std::max(4.0, size * 0.3))};
}

QString window_style_sheet(int size) {
  const ItemPadding padding = item_padding(size);
  // Each arg call fills the lowest marker still left, so the calls must keep the order of %1 to
  // %4. Tooltips are one point smaller but at least 8: 11 for size 12.
  return QStringLiteral(
             "#HeaderBar { background-color: rgba(10,12,18,245); border: 0; }"
             "* { font-size: %1pt; }"
             "QTreeView::item, QTreeWidget::item { padding: %2px %3px; }"
             "QTreeView::item:hover, QTreeWidget::item:hover {"
             " background-color: rgba(91,140,255,0.15); }"
             "QTreeView::item:selected, QTreeWidget::item:selected {"
             " background-color: rgba(91,140,255,0.28); }"
             "QTreeView, QTreeWidget { outline: 0; }"
             "QToolTip { font-size: %4pt; }"
             "QPushButton#DangerCancel { background-color: rgba(220,70,70,0.20);"
             " border: 1px solid rgba(220,70,70,0.45); color: #ffffff; font-weight: 700;"
             " border-radius: 10px; padding: 7px 10px; }"
             "QPushButton#DangerCancel:hover { background-color: rgba(220,70,70,0.30);"
             " border: 1px solid rgba(220,70,70,0.65); }"
             "QPushButton#DangerCancel:pressed { background-color: rgba(220,70,70,0.42); }")
      .arg(size)
      .arg(padding.vertical)
      .arg(padding.horizontal)
      .arg(std::max(8, size - 1));
}

}  // namespace desktop
