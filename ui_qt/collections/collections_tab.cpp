/*
 * Builds the Collections tab and keeps its tree, rail and armed mode in step. Each reload reads a
 * new snapshot from the engine and hands it to the tree, with an optional collection and site to
 * focus. Clicks on the tree, the remove mark and the Delete key lead to the handlers that change
 * the vault. The rail's Rename and Delete buttons change nothing themselves: they arm a mode,
 * which the next click on a collection carries out and ends.
 */
#include "ui_qt/collections/collections_tab.hpp"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "ui_qt/collections/collections_bubble_delegate.hpp"
#include "ui_qt/collections/collections_tree.hpp"
#include "ui_qt/vault/vault_view.hpp"
#include "ui_qt/widgets/rail_widgets.hpp"

namespace desktop {
namespace {

const QString ADD_SITE_TEXT = QStringLiteral("Add site to collection");

QString hint_for(CollectionsTab::Mode mode) {
  switch (mode) {
    case CollectionsTab::Mode::remove:
      return QStringLiteral("Delete mode: click a collection to delete it.");
    case CollectionsTab::Mode::rename:
      return QStringLiteral("Rename mode: click a collection to rename it.");
    case CollectionsTab::Mode::none:
      break;
  }
  return {};
}

}  // namespace

CollectionsTab::CollectionsTab(server::Engine& engine, ToastManager& toasts, VaultView& vault_view,
                               const SiteOpener& opener, QWidget* parent)
    : QWidget(parent), engine_(engine), toasts_(toasts), vault_view_(vault_view), opener_(opener) {
  setObjectName("CollectionsTab");
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(8, 8, 8, 8);
  layout->setSpacing(8);
  tree_ = new CollectionsTree(this);
  // Needs tree_, which the delegate is built on and watches.
  _install_colsite_remove_x();
  connect(tree_, &CollectionsTree::clicked, this, &CollectionsTab::_on_col_tree_clicked);
  tree_->installEventFilter(this);
  layout->addWidget(tree_, 1);
  layout->addWidget(build_rail(), 0);
  // Must follow build_rail(), which sets the hint_ and cancel_ that this call writes to.
  _set_col_action_mode(Mode::none);
  _reload_collections();
  connect(&vault_view_, &VaultView::changed, this, [this](VaultParts parts) {
    // Changes to other parts of the vault alone do not rebuild the tree.
    if (parts.testFlag(VaultPart::collections)) _reload_collections();
  });
}

int CollectionsTab::rail_width(const QFont& font) {
  // The 48 pixels leave room around the text: a text 200 wide needs 248 and gets the minimum of
  // 260, one 230 wide gets 278.
  return std::max(MIN_RAIL_WIDTH, QFontMetrics(font).horizontalAdvance(ADD_SITE_TEXT) + 48);
}

void CollectionsTab::_install_colsite_remove_x() {
  delegate_ = new CollectionsBubbleDelegate(tree_);
  tree_->setItemDelegateForColumn(0, delegate_);
  connect(delegate_, &CollectionsBubbleDelegate::removeRequested, this,
          &CollectionsTab::_on_colsite_remove_clicked);
}

void CollectionsTab::detach_colsite_remove_x() {
  // The tree lets go of the delegate before the delegate forgets the tree. The delegate object
  // itself lives on as the view's child.
  tree_->setItemDelegateForColumn(0, nullptr);
  delegate_->detach();
}

QWidget* CollectionsTab::build_rail() {
  const int width = rail_width(window()->font());
  const Rail made = make_rail(width, this);
  QFrame* rail = made.card;
  QVBoxLayout* layout = made.layout;
  hint_ = made.hint;
  cancel_ = made.cancel;
  // Cancel only disarms the mode; end_mode() also clears the selection.
  connect(cancel_, &QPushButton::clicked, this, [this] { _set_col_action_mode(Mode::none); });

  QPushButton* create = rail_button(QStringLiteral("New"), "NewCollectionButton", rail);
  QPushButton* rename = rail_button(QStringLiteral("Rename"), "RenameCollectionButton", rail);
  QPushButton* remove = rail_button(QStringLiteral("Delete"), "DeleteCollectionButton", rail);
  connect(create, &QPushButton::clicked, this, &CollectionsTab::_col_new);
  connect(rename, &QPushButton::clicked, this, [this] { _set_col_action_mode(Mode::rename); });
  connect(remove, &QPushButton::clicked, this, [this] { _set_col_action_mode(Mode::remove); });
  for (QPushButton* button : {create, rename, remove}) layout->addWidget(button);

  layout->addWidget(rail_separator(rail));
  QPushButton* add = rail_button(ADD_SITE_TEXT, "AddToCollectionButton", rail);
  connect(add, &QPushButton::clicked, this, &CollectionsTab::_col_add_url_to_collection);
  layout->addWidget(add);
  layout->addStretch(1);

  made.scroll->setObjectName("CollectionsRail");
  return made.scroll;
}

void CollectionsTab::_reload_collections(const QString& focus_cid, const QString& focus_dom) {
  // The same site_names_ serves each reload, so only entries whose domain is new at their position
  // are reduced again.
  tree_->rebuild(snapshot_collections(engine_, site_names_), focus_cid, focus_dom);
}

void CollectionsTab::_set_col_action_mode(Mode mode) {
  action_mode_ = mode;
  hint_->setText(hint_for(action_mode_));
  cancel_->setVisible(action_mode_ != Mode::none);
}

void CollectionsTab::end_mode() {
  _set_col_action_mode(Mode::none);
  _clear_col_sel_soon();
}

void CollectionsTab::_clear_col_sel() {
  tree_->clearSelection();
  // clearSelection() leaves the current index in place, and the click and Delete handlers act on
  // the current row, so it has to be reset as well.
  tree_->setCurrentIndex(QModelIndex());
}

void CollectionsTab::_clear_col_sel_soon() {
  // A zero timer fires once control is back in the event loop, after the view has finished with
  // the click. It is bound to this tab and lapses if the tab is destroyed first.
  QTimer::singleShot(0, this, &CollectionsTab::_clear_col_sel);
}

bool CollectionsTab::eventFilter(QObject* watched, QEvent* event) {
  // The keyboard's way to the remove mark.
  if (watched == tree_ && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
    // Delete is consumed whatever row is current; the handler answers with a warning when that row
    // is a collection or there is none.
    _on_colsite_remove_clicked(tree_->currentIndex());
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace desktop
