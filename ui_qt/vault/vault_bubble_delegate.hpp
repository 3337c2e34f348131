#pragma once

#include <QStyledItemDelegate>

namespace desktop {

// Paints a Vault row as a rounded bubble: the registrable domain on the left, the user name on
// the right, each elided to its share of the width.
class VaultBubbleDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  static constexpr int ROW_HEIGHT = 52;

  using QStyledItemDelegate::QStyledItemDelegate;

  // The widest the user name may be in a text area of `text_width` pixels.
  static int username_cap(int text_width);

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;
};

}  // namespace desktop
