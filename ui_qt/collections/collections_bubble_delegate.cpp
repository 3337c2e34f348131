/*
 * Paints the rows and turns mouse events on the viewport into hover changes and removal requests.
 * The event filter keeps the row under the mouse in hover_, and painting reads it to decide which
 * site row shows the remove mark. The mark is drawn and hit-tested through the same remove_box, so
 * what the user sees is what reacts. Presses and releases on the mark are consumed; other mouse
 * events go on to the view.
 */
#include "ui_qt/collections/collections_bubble_delegate.hpp"

#include <QAbstractItemView>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

#include "ui_qt/collections/collection_row_text.hpp"
#include "ui_qt/widgets/bubble_painting.hpp"

namespace desktop {
namespace {

bubble::Colours colours_for(bool selected, bool hovered, bool collection_row) {
  // Collection rows keep a blue tint so that the two levels read apart.
  if (collection_row && !selected) {
    // Hovering only raises the fill's opacity, from 18 to 26 of 255; the outline stays the same.
    return {hovered ? QColor(120, 170, 255, 26) : QColor(120, 170, 255, 18), {120, 170, 255, 65}};
  }
  return bubble::plain_colours(selected, hovered);
}

bool is_site_row(const QModelIndex& index) {
  return is_site_tag(index.data(ROW_TAG_ROLE).toString());
}

QFont left_font(const QFont& row_font, bool collection_row) {
  QFont font = row_font;
  font.setBold(collection_row);
  // Collection rows are one point larger, with a floor of nine: 10 becomes 11, while 7 becomes 8
  // and is then raised to 9. A font sized in pixels reports -1 points and so also ends at 9.
  font.setPointSizeF(std::max(9.0, row_font.pointSizeF() + (collection_row ? 1 : 0)));
  return font;
}

void draw_remove_mark(QPainter& painter, const QRect& box, const QColor& colour) {
  // Opacity and pen are left changed on the painter; paint() draws this mark last and restores the
  // painter afterwards.
  painter.setOpacity(0.65);
  painter.setPen(QPen(colour, 2));
  const QRect cross = box.adjusted(3, 3, -3, -3);
  painter.drawLine(cross.topLeft(), cross.bottomRight());
  painter.drawLine(cross.topRight(), cross.bottomLeft());
}

}  // namespace

CollectionsBubbleDelegate::CollectionsBubbleDelegate(QAbstractItemView* view)
    : QStyledItemDelegate(view), view_(view), viewport_(view->viewport()) {
  view->setMouseTracking(true);
  viewport_->setMouseTracking(true);
  viewport_->installEventFilter(this);
}

QRect CollectionsBubbleDelegate::bubble_rect(const QRect& row, bool site_row) {
  return bubble::shape_in(row, site_row ? SITE_INDENT : 0);
}

QRect CollectionsBubbleDelegate::remove_box(const QRect& row) {
  const QRect bubble = bubble_rect(row, true);
  // QRect::right() is the last pixel inside the rectangle, hence the + 1. With the bubble's right
  // at 299 the box starts at 274 and ends at 289, which leaves the ten pixels of the margin.
  return {bubble.right() - REMOVE_MARGIN - REMOVE_BOX + 1, bubble.center().y() - REMOVE_BOX / 2,
          REMOVE_BOX, REMOVE_BOX};
}

int CollectionsBubbleDelegate::count_cap(int text_width) {
  // 28 percent of the text width, held between 60 and 120 pixels: 300 gives 84, 100 gives 60 and
  // 500 gives 120.
  return std::max(60, std::min(static_cast<int>(text_width * 0.28), 120));
}

void CollectionsBubbleDelegate::detach() {
  // The check lets this run after the viewport has gone, or a second time.
  if (viewport_) viewport_->removeEventFilter(this);
  view_.clear();
  viewport_.clear();
  hover_ = QPersistentModelIndex();
}

QSize CollectionsBubbleDelegate::sizeHint(const QStyleOptionViewItem& option,
                                          const QModelIndex& index) const {
  return {QStyledItemDelegate::sizeHint(option, index).width(), ROW_HEIGHT};
}

void CollectionsBubbleDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                      const QModelIndex& index) const {
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing, true);
  painter->setClipRect(option.rect);

  const bool site_row = is_site_row(index);
  const bool collection_row = is_collection_tag(index.data(ROW_TAG_ROLE).toString());
  // Either sign of hovering tints the bubble, but the remove mark below goes by hover_ alone, the
  // index the event filter keeps.
  const bool hovered = hover_ == index || (option.state & QStyle::State_MouseOver);
  const QRect bubble = bubble_rect(option.rect, site_row);
  bubble::paint_shape(*painter, bubble,
                      colours_for(option.state & QStyle::State_Selected, hovered, collection_row));

  const QRect text_area = bubble.adjusted(bubble::PAD_X, 0, -bubble::PAD_X, 0);
  const QFont name_font = left_font(option.font, collection_row);
  QFont count_font = option.font;
  count_font.setBold(false);
  const QString text = index.data(Qt::DisplayRole).toString();
  // A collection row whose text does not split falls to the plain branch and shows its text whole,
  // elided at the right.
  const std::optional<NameAndCount> parts = collection_row ? split_count(text) : std::nullopt;
  if (parts) {
    bubble::paint_texts(*painter, text_area,
                        {parts->name, name_font, QColor(255, 255, 255, 235), Qt::ElideRight},
                        {parts->count, count_font, QColor(255, 255, 255, 170), Qt::ElideLeft},
                        count_cap(text_area.width()));
  } else {
    painter->setFont(name_font);
    painter->setPen(site_row ? QColor(255, 255, 255, 210) : QColor(255, 255, 255, 235));
    painter->drawText(text_area, Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetrics(name_font).elidedText(text, Qt::ElideRight, text_area.width()));
  }
  if (site_row) {
    painter->setPen(Qt::NoPen);
    painter->setBrush(QColor(255, 255, 255, 90));
    // A small dot ten pixels to the left of the bubble, in the space that the indent opens.
    painter->drawEllipse(QPointF(bubble.left() - 10, QRectF(bubble).center().y()), 2.2, 2.2);
  }
  if (site_row && hover_ == index) {
    draw_remove_mark(*painter, remove_box(option.rect), option.palette.color(QPalette::BrightText));
  }
  painter->restore();
}

bool CollectionsBubbleDelegate::eventFilter(QObject* watched, QEvent* event) {
  // The view is only looked at for mouse events: while it is being destroyed its viewport still
  // sends events here, and the half-destroyed view is no longer an item view.
  if (viewport_.isNull() || watched != viewport_.data()) return false;
  switch (event->type()) {
    case QEvent::MouseMove:
    case QEvent::Leave:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease:
      // This first switch lets the second use view_ without checking it again.
      if (view_.isNull()) return false;
      break;
    default:
      return false;
  }
  switch (event->type()) {
    case QEvent::MouseMove:
      set_hover(view_->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint()));
      // Moves and leaves are only observed; returning false lets the view handle them as usual.
      return false;
    case QEvent::Leave:
      set_hover(QModelIndex());
      return false;
    case QEvent::MouseButtonPress:
    // The second press of a double click arrives as this; it must not select the row either.
    case QEvent::MouseButtonDblClick:
      return on_button(*static_cast<QMouseEvent*>(event), false);
    case QEvent::MouseButtonRelease:
      return on_button(*static_cast<QMouseEvent*>(event), true);
    default:
      return false;
  }
}

void CollectionsBubbleDelegate::set_hover(const QModelIndex& index) {
  // Moves within one row end here, so the viewport is not repainted for each of them.
  if (QModelIndex(hover_) == index) return;
  hover_ = index;
  // The row left behind must lose its mark and the new one gain it, so the whole viewport is
  // repainted.
  viewport_->update();
}

bool CollectionsBubbleDelegate::on_button(const QMouseEvent& event, bool release) {
  const QPoint position = event.position().toPoint();
  const QModelIndex index = view_->indexAt(position);
  if (!index.isValid() || !is_site_row(index)) return false;
  // The event's position and visualRect are both in viewport coordinates, so they compare
  // directly.
  if (!remove_box(view_->visualRect(index)).contains(position)) return false;
  // Emitted last: what it starts may rebuild the tree, and the event is consumed either way.
  if (release && event.button() == Qt::LeftButton) emit removeRequested(index);
  // Consumed for each button, press and release alike, so a right click on the mark does nothing
  // and the view never sees half a click.
  return true;
}

}  // namespace desktop
