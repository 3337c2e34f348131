#include "ui_qt/collections/collections_tree.hpp"

#include <QHeaderView>
#include <QScrollBar>
#include <QSet>
#include <QSignalBlocker>

#include "ui_qt/collections/collection_row_text.hpp"

namespace desktop {
namespace {

// A row that works out its tag and accessible text only when asked: a rebuild makes thousands of
// rows, and few of them are ever painted or read aloud.
class CollectionsRow : public QTreeWidgetItem {
 public:
  // A collection's row.
  CollectionsRow(const CollectionRecord& collection, qsizetype count)
      : QTreeWidgetItem(UserType),
        tag_(collection_tag(collection.id)),
        collection_name_(collection.name) {
    setText(0, collection_row_text(collection.name, count));
  }
  // A site's row under the collection named `collection_name`.
  CollectionsRow(const QString& dom, const QString& collection_name)
      : QTreeWidgetItem(UserType), collection_name_(collection_name) {
    setText(0, dom);
  }

  QVariant data(int column, int role) const override {
    if (column == 0 && role == ROW_TAG_ROLE) return tag();
    if (column == 0 && role == Qt::AccessibleTextRole) return accessible_text();
    return QTreeWidgetItem::data(column, role);
  }

  void setData(int column, int role, const QVariant& value) override {
    if (column != 0 || role != ROW_TAG_ROLE) return QTreeWidgetItem::setData(column, role, value);
    tag_ = value.toString();
    emitDataChanged();
  }

 private:
  // A site row's tag follows from its text unless it was set.
  QString tag() const { return tag_.isEmpty() ? site_tag(text(0)) : tag_; }

  QString accessible_text() const {
    if (is_site_tag(tag())) return site_accessible_text(text(0), collection_name_);
    return collection_accessible_text(collection_name_, childCount());
  }

  QString tag_;
  QString collection_name_;  // its own, or for a site row the one it sits in
};

QTreeWidgetItem* make_collection_row(const CollectionRecord& collection, const QStringList& sites) {
  auto* row = new CollectionsRow(collection, sites.size());
  // Children go in while the row is outside the tree, so the view hears of them only once.
  QList<QTreeWidgetItem*> children;
  children.reserve(sites.size());
  for (const QString& dom : sites) children.push_back(new CollectionsRow(dom, collection.name));
  row->addChildren(children);
  return row;
}

// Turns repainting and signals off for a rebuild and back on however it ends.
class QuietTree {
 public:
  explicit QuietTree(QTreeWidget& tree) : tree_(tree), signals_(tree) {
    tree_.setUpdatesEnabled(false);
  }
  ~QuietTree() { tree_.setUpdatesEnabled(true); }
  QuietTree(const QuietTree&) = delete;
  QuietTree& operator=(const QuietTree&) = delete;

 private:
  QTreeWidget& tree_;
  QSignalBlocker signals_;
};

// The row that is current before a rebuild, and which collection it sat in.
struct CurrentRow {
  QString tag;
  QString collection_id;
};

CurrentRow current_row_of(const QTreeWidget& tree) {
  const QTreeWidgetItem* row = tree.currentItem();
  if (row == nullptr) return {};
  const QTreeWidgetItem* parent = row->parent();
  return {row_tag(*row), parent != nullptr ? tag_value(row_tag(*parent)) : QString()};
}

}  // namespace

QString row_tag(const QTreeWidgetItem& row) {
  return row.data(0, ROW_TAG_ROLE).toString();
}

CollectionsTree::CollectionsTree(QWidget* parent) : QTreeWidget(parent) {
  setObjectName("CollectionsTree");
  setAccessibleName(QStringLiteral("Collections"));
  setColumnCount(1);
  header()->hide();
  setSelectionMode(QAbstractItemView::SingleSelection);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setIndentation(0);
  setRootIsDecorated(false);
  setUniformRowHeights(true);
  // A single click opens or closes a collection; a double click would undo it at once.
  setExpandsOnDoubleClick(false);
  setMouseTracking(true);
  setStyleSheet(
      QStringLiteral("QTreeWidget { background: transparent; border: none; outline: none; }"
                     "QTreeWidget::item { background: transparent; border: none; }"));
}

QTreeWidgetItem* CollectionsTree::collection_row(const QString& collection_id) const {
  const QString tag = collection_tag(collection_id);
  for (int i = 0; i < topLevelItemCount(); ++i) {
    if (row_tag(*topLevelItem(i)) == tag) return topLevelItem(i);
  }
  return nullptr;
}

QTreeWidgetItem* CollectionsTree::site_row(const QString& dom, const QString& collection_id) const {
  const QString tag = site_tag(dom);
  const auto child_with_tag = [&tag](const QTreeWidgetItem* collection) -> QTreeWidgetItem* {
    for (int i = 0; collection != nullptr && i < collection->childCount(); ++i) {
      if (row_tag(*collection->child(i)) == tag) return collection->child(i);
    }
    return nullptr;
  };
  if (QTreeWidgetItem* row = child_with_tag(collection_row(collection_id))) return row;
  for (int i = 0; i < topLevelItemCount(); ++i) {
    if (QTreeWidgetItem* row = child_with_tag(topLevelItem(i))) return row;
  }
  return nullptr;
}

QStringList CollectionsTree::expanded_ids() const {
  QStringList ids;
  for (int i = 0; i < topLevelItemCount(); ++i) {
    if (topLevelItem(i)->isExpanded()) ids << tag_value(row_tag(*topLevelItem(i)));
  }
  return ids;
}

void CollectionsTree::rebuild(const CollectionsSnapshot& snapshot, const QString& focus_cid,
                              const QString& focus_dom) {
  const QStringList open = expanded_ids();
  QSet<QString> expanded(open.begin(), open.end());
  CurrentRow wanted = current_row_of(*this);
  const int scroll = verticalScrollBar()->value();
  if (!focus_cid.isEmpty()) {
    wanted = focus_dom.isEmpty() ? CurrentRow{collection_tag(focus_cid), {}}
                                 : CurrentRow{site_tag(focus_dom), focus_cid};
    expanded.insert(focus_cid);
  }

  QTreeWidgetItem* current = nullptr;
  {
    const QuietTree quiet(*this);
    clear();
    QList<QTreeWidgetItem*> rows;
    rows.reserve(static_cast<qsizetype>(snapshot.collections.size()));
    for (const CollectionRecord& collection : snapshot.collections) {
      rows.push_back(make_collection_row(collection, snapshot.members_of(collection.id)));
    }
    addTopLevelItems(rows);
    for (QTreeWidgetItem* row : rows) {
      if (expanded.contains(tag_value(row_tag(*row)))) row->setExpanded(true);
    }
    if (is_collection_tag(wanted.tag)) {
      current = collection_row(tag_value(wanted.tag));
    } else if (is_site_tag(wanted.tag)) {
      current = site_row(tag_value(wanted.tag), wanted.collection_id);
      if (current != nullptr) current->parent()->setExpanded(true);
    }
    if (current != nullptr) setCurrentItem(current);
  }
  // The scroll range has to cover the new rows before the old position can be taken up again.
  doItemsLayout();
  verticalScrollBar()->setValue(scroll);
  // A row asked for by name is brought into view; one that is in view already stays put.
  if (current != nullptr && !focus_cid.isEmpty()) scrollToItem(current);
}

}  // namespace desktop
