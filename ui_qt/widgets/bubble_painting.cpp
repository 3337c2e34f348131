/*
 * Paints the rounded rows and works out their colours and geometry. The functions keep no state; a
 * caller passes the rectangle from shape_in on to paint_shape. Text is measured right side first,
 * because the left text gets only what remains.
 */
#include "ui_qt/widgets/bubble_painting.hpp"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace desktop::bubble {

Colours plain_colours(bool selected, bool hovered) {
  if (selected) return {{91, 140, 255, 70}, {91, 140, 255, 140}};
  if (hovered) return {{255, 255, 255, 22}, {255, 255, 255, 45}};
  return {{255, 255, 255, 14}, {255, 255, 255, 35}};
}

// With an indent of 20, the left edge moves in by 28 and the right edge by 8, so indented rows
// still end in line.
QRect shape_in(const QRect& row, int indent) {
  return row.adjusted(MARGIN_X + indent, MARGIN_Y, -MARGIN_X, -MARGIN_Y);
}

void paint_shape(QPainter& painter, const QRect& bubble, const Colours& colours) {
  QPainterPath path;
  path.addRoundedRect(QRectF(bubble), RADIUS, RADIUS);
  painter.fillPath(path, colours.fill);
  painter.setPen(QPen(colours.border, 1));
  painter.drawPath(path);
}

void paint_texts(QPainter& painter, const QRect& text_area, const Text& left, const Text& right,
                 int right_cap) {
  const QFontMetrics right_metrics(right.font);
  const QString shown_right = right_metrics.elidedText(right.text, right.elide, right_cap);
  const int right_width = std::min(right_metrics.horizontalAdvance(shown_right), right_cap);
  // Clamped at zero, since a narrow row can have less room than the right text and the gap need.
  const int left_width = std::max(0, text_area.width() - right_width - GAP);
  const QString shown_left = QFontMetrics(left.font).elidedText(left.text, left.elide, left_width);

  painter.setFont(left.font);
  painter.setPen(left.colour);
  painter.drawText(QRect(text_area.left(), text_area.top(), left_width, text_area.height()),
                   Qt::AlignLeft | Qt::AlignVCenter, shown_left);
  painter.setFont(right.font);
  painter.setPen(right.colour);
  // QRect::right() is left + width - 1, hence the + 1: in an area from 0 to 199, a text 50 wide
  // starts at 150.
  painter.drawText(
      QRect(text_area.right() - right_width + 1, text_area.top(), right_width, text_area.height()),
      Qt::AlignRight | Qt::AlignVCenter, shown_right);
}

}  // namespace desktop::bubble
