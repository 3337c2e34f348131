#pragma once

#include <QTreeWidget>

#include "ui_qt/collections/collection_rows.hpp"

namespace desktop {

// The tag a row of the tree carries (see collection_row_text.hpp).
QString row_tag(const QTreeWidgetItem& row);

// The Collections tab's two-level list: a row per collection, its sites beneath it. Rows are
// painted as bubbles by CollectionsBubbleDelegate, so the widget itself paints nothing.
class CollectionsTree : public QTreeWidget {
  Q_OBJECT
 public:
  explicit CollectionsTree(QWidget* parent = nullptr);

  // Refills the tree from `snapshot`. The open collections, the current row and the scroll
  // position stay as they were. A focus overrides the current row and opens its collection:
  // `focus_cid` alone selects the collection's row, with `focus_dom` the site's row in it.
  void rebuild(const CollectionsSnapshot& snapshot, const QString& focus_cid = {},
               const QString& focus_dom = {});

  // The row of the collection, or null.
  QTreeWidgetItem* collection_row(const QString& collection_id) const;
  // The site's row under `collection_id` when there is one, else its first row in collection
  // order, or null.
  QTreeWidgetItem* site_row(const QString& dom, const QString& collection_id = {}) const;
  // The ids of the open collections.
  QStringList expanded_ids() const;
};

}  // namespace desktop
