#pragma once

#include <QPersistentModelIndex>
#include <QPointer>
#include <QStyledItemDelegate>

class QAbstractItemView;
class QMouseEvent;

namespace desktop {

// Paints the Collections rows as bubbles (a collection's name with its member count, a site
// indented beneath it) and gives the site row under the mouse a remove mark at its right end.
// Watches the view's viewport for the mark: a press or release on it never reaches the view,
// and a left-button release on it asks, through removeRequested, to take the site out of its
// collection.
class CollectionsBubbleDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  static constexpr int ROW_HEIGHT = 52;
  static constexpr int REMOVE_BOX = 16;
  static constexpr int REMOVE_MARGIN = 10;
  static constexpr int SITE_INDENT = 18;

  // Turns mouse tracking on for `view` and starts watching its viewport.
  explicit CollectionsBubbleDelegate(QAbstractItemView* view);

  // The bubble inside a row's rectangle.
  static QRect bubble_rect(const QRect& row, bool site_row);
  // Where a site row's remove mark sits.
  static QRect remove_box(const QRect& row);
  // The widest the member count may be in a text area of `text_width` pixels.
  static int count_cap(int text_width);

  // Stops watching the viewport and forgets the view (the window closes).
  void detach();
  // The row under the mouse, or an invalid index.
  QModelIndex hover_index() const { return hover_; }

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 signals:
  void removeRequested(const QModelIndex& index);

 private:
  void set_hover(const QModelIndex& index);
  bool on_button(const QMouseEvent& event, bool release);

  QPointer<QAbstractItemView> view_;
  QPointer<QWidget> viewport_;
  QPersistentModelIndex hover_;
};

}  // namespace desktop
