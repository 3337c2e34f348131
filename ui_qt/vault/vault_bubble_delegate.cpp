#include "ui_qt/vault/vault_bubble_delegate.hpp"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>

#include "ui_qt/vault/vault_model.hpp"

namespace desktop {
namespace {

const QString NO_USERNAME = QStringLiteral("(no username)");

struct BubbleColours {
  QColor fill;
  QColor border;
};

BubbleColours colours_for(const QStyleOptionViewItem& option) {
  if (option.state & QStyle::State_Selected) return {{91, 140, 255, 70}, {91, 140, 255, 140}};
  if (option.state & QStyle::State_MouseOver) return {{255, 255, 255, 22}, {255, 255, 255, 45}};
  return {{255, 255, 255, 14}, {255, 255, 255, 35}};
}

}  // namespace

int VaultBubbleDelegate::username_cap(int text_width) {
  return std::max(80, std::min(static_cast<int>(text_width * 0.42), 260));
}

QSize VaultBubbleDelegate::sizeHint(const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const {
  return {QStyledItemDelegate::sizeHint(option, index).width(), ROW_HEIGHT};
}

void VaultBubbleDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing, true);
  painter->setClipRect(option.rect);

  const QRect bubble = option.rect.adjusted(8, 6, -8, -6);
  const BubbleColours colours = colours_for(option);
  QPainterPath path;
  path.addRoundedRect(QRectF(bubble), RADIUS, RADIUS);
  painter->fillPath(path, colours.fill);
  painter->setPen(QPen(colours.border, 1));
  painter->drawPath(path);

  const QRect text_area = bubble.adjusted(PAD_X, 0, -PAD_X, 0);
  QFont domain_font = option.font;
  domain_font.setBold(true);
  domain_font.setPointSizeF(std::max(9.0, option.font.pointSizeF() + 1));
  const QFont& username_font = option.font;

  const QString stored_username = index.data(VaultModel::ROLE_USERNAME).toString();
  const bool has_username = !stored_username.isEmpty();
  const QString username = has_username ? stored_username : NO_USERNAME;
  const QFontMetrics username_metrics(username_font);
  const int cap = username_cap(text_area.width());
  const QString shown_username = username_metrics.elidedText(username, Qt::ElideMiddle, cap);
  const int username_width = std::min(username_metrics.horizontalAdvance(shown_username), cap);
  const QRect username_rect(text_area.right() - username_width + 1, text_area.top(), username_width,
                            text_area.height());

  const QString domain = index.data(VaultModel::ROLE_DOMAIN).toString();
  const int domain_width = std::max(0, text_area.width() - username_width - GAP);
  const QString shown_domain =
      QFontMetrics(domain_font).elidedText(domain, Qt::ElideRight, domain_width);

  painter->setFont(domain_font);
  painter->setPen(QColor(255, 255, 255, 235));
  painter->drawText(QRect(text_area.left(), text_area.top(), domain_width, text_area.height()),
                    Qt::AlignLeft | Qt::AlignVCenter, shown_domain);
  painter->setFont(username_font);
  painter->setPen(has_username ? QColor(255, 255, 255, 170) : QColor(255, 255, 255, 110));
  painter->drawText(username_rect, Qt::AlignRight | Qt::AlignVCenter, shown_username);
  painter->restore();
}

}  // namespace desktop
