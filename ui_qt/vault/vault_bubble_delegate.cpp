/*
 * Draws each Vault row by hand as a single bubble holding two texts. The view takes the row height
 * from sizeHint; paint then reads the domain and the user name through the model's roles and hands
 * both to the bubble helpers, with username_cap limiting the right-hand one. Nothing is kept
 * between rows, so each paint depends only on the option and the index.
 */
#include "ui_qt/vault/vault_bubble_delegate.hpp"

#include <QPainter>
#include <algorithm>

#include "ui_qt/vault/vault_model.hpp"
#include "ui_qt/widgets/bubble_painting.hpp"

namespace desktop {
namespace {

const QString NO_USERNAME = QStringLiteral("(no username)");

}  // namespace

int VaultBubbleDelegate::username_cap(int text_width) {
  // 42% of the width, held between 80 and 260 pixels: 510 gives 214, 1000 gives 260 and 100 gives
  // 80.
  return std::max(80, std::min(static_cast<int>(text_width * 0.42), 260));
}

QSize VaultBubbleDelegate::sizeHint(const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const {
  return {QStyledItemDelegate::sizeHint(option, index).width(), ROW_HEIGHT};
}

void VaultBubbleDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
  // The view uses one painter for many rows, so the clip and the render hint must be undone by the
  // restore at the end.
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing, true);
  painter->setClipRect(option.rect);

  const QRect shape = bubble::shape_in(option.rect);
  bubble::paint_shape(*painter, shape,
                      bubble::plain_colours(option.state & QStyle::State_Selected,
                                            option.state & QStyle::State_MouseOver));

  const QRect text_area = shape.adjusted(bubble::PAD_X, 0, -bubble::PAD_X, 0);
  QFont domain_font = option.font;
  domain_font.setBold(true);
  // A font sized in pixels reports a point size of -1; the floor of 9 keeps the size valid then.
  domain_font.setPointSizeF(std::max(9.0, option.font.pointSizeF() + 1));
  const QString username = index.data(VaultModel::ROLE_USERNAME).toString();
  const bool has_username = !username.isEmpty();
  bubble::paint_texts(
      *painter, text_area,
      {index.data(VaultModel::ROLE_DOMAIN).toString(), domain_font, QColor(255, 255, 255, 235),
       Qt::ElideRight},
      {has_username ? username : NO_USERNAME, option.font,
       has_username ? QColor(255, 255, 255, 170) : QColor(255, 255, 255, 110), Qt::ElideMiddle},
      username_cap(text_area.width()));
  painter->restore();
}

}  // namespace desktop
