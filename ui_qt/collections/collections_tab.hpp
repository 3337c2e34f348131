#pragma once

#include <QModelIndex>
#include <QWidget>

#include "ui_qt/collections/collection_rows.hpp"

class QLabel;
class QPushButton;
class QTreeWidgetItem;

namespace server {
class Engine;
}

namespace desktop {

class CollectionsBubbleDelegate;
class CollectionsTree;
class SiteOpener;
class ToastManager;
class VaultView;

// The "Collections" tab: the user's collections as a two-level tree of bubbles. A click opens or
// closes a collection, or opens a site in the browser; the mark on a hovered site row (or the
// Delete key on the current one) takes the site out of its collection. The rail creates
// collections, arms a rename or delete for the next click on a collection, and files a site
// under a collection. Every change goes to the engine as a collection mutator. It follows the
// shared view of the vault: reloads when the collections changed, and offers the site selected in
// the Vault list when a site is filed.
class CollectionsTab : public QWidget {
  Q_OBJECT
 public:
  static constexpr int MIN_RAIL_WIDTH = 260;
  // What the next click on a collection does besides opening or closing it: an armed mode acts
  // once.
  enum class Mode { none, rename, remove };

  CollectionsTab(server::Engine& engine, ToastManager& toasts, VaultView& vault_view,
                 const SiteOpener& opener, QWidget* parent = nullptr);

  // Wide enough for the rail's longest button in `font`, and never narrower than the minimum.
  static int rail_width(const QFont& font);

  // Refills the tree from the engine's vault (see CollectionsTree::rebuild for the focus).
  void _reload_collections(const QString& focus_cid = {}, const QString& focus_dom = {});
  void _set_col_action_mode(Mode mode);
  // Acts on the tree's current row; `index` is the row the click landed on, which by then is
  // the current row.
  void _on_col_tree_clicked(const QModelIndex& index);
  void _col_new();
  void _col_add_url_to_collection();
  void _on_colsite_remove_clicked(const QModelIndex& idx);
  void _clear_col_sel();
  void _clear_col_sel_soon();
  // The window is closing: the remove mark stops watching the tree.
  void detach_colsite_remove_x();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* build_rail();
  void _install_colsite_remove_x();
  void open_site(const QString& dom);
  void act_on_collection(const QTreeWidgetItem& row);
  void delete_collection(const QString& collection_id, const QString& name);
  void rename_collection(const QString& collection_id, const QString& name);
  void end_mode();

  server::Engine& engine_;
  ToastManager& toasts_;
  VaultView& vault_view_;
  const SiteOpener& opener_;
  SiteNames site_names_;
  CollectionsTree* tree_ = nullptr;
  CollectionsBubbleDelegate* delegate_ = nullptr;
  QLabel* hint_ = nullptr;
  QPushButton* cancel_ = nullptr;
  Mode action_mode_ = Mode::none;
};

}  // namespace desktop
