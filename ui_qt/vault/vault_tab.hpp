#pragma once

#include <QModelIndex>
#include <QWidget>
#include <optional>

#include "ui_qt/vault/vault_rows.hpp"

class QComboBox;
class QLabel;
class QPushButton;
class QSettings;
class QTreeView;

namespace server {
class Engine;
}

namespace desktop {

class ToastManager;
class VaultModel;
class VaultSearchBar;
class VaultSortProxy;
class VaultView;

// The "Vault" tab: the saved logins as bubbles, a click logs in through the engine; the rail's
// modes turn the next click into reveal, edit or remove; "Add site" adds a login by hand. Every
// change goes to the engine as a mutator; this tab never writes the vault file itself. It follows
// the shared view of the vault: reloads when the logins changed, re-sorts on a use, and tells
// the view which site is selected.
class VaultTab : public QWidget {
  Q_OBJECT
 public:
  static constexpr int RAIL_WIDTH = 320;
  // What the next click on a row does besides logging in: an armed mode acts once.
  enum class Mode { none, reveal, edit, remove };

  VaultTab(server::Engine& engine, ToastManager& toasts, QSettings& settings, VaultView& vault_view,
           QWidget* parent = nullptr);

  // Refills the list from the engine's vault; the selected row stays selected while it exists.
  void _reload_vault();
  std::optional<QString> _selected_domain() const;
  std::optional<VaultRow> selected_row() const;
  // `dom` was used now (the view records it; a list sorted by use re-sorts).
  void _touch_used(const QString& dom);
  void _set_action_mode(Mode mode);
  void _clear_modes();
  void _on_vault_row_clicked(const QModelIndex& index);
  void _do_reveal(const VaultRow& row);
  void _do_edit(const VaultRow& row);
  void _add_site();
  void _login_selected();
  void _remove_selected();
  // After a click or a dialog the list keeps the keyboard, so that arrows, Enter, R and E go on.
  void keep_list_focus();
  // Ctrl+F: the search field takes the keyboard, its text selected.
  void focus_search();

  QTreeView& view() { return *view_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* build_rail();
  void build_view();
  void build_search();
  void on_search_changed(const QString& text);
  void update_search_count();
  // Escape or Down in the search field: the list takes the keyboard, on its first row when none
  // is selected.
  void enter_list();
  void login_first_shown();
  void _on_sort_changed(int index);
  void _on_vault_sort_changed(int column, Qt::SortOrder order);
  void follow_vault_view();
  void tell_current_site();
  void remove_site(const QString& dom);
  bool start_login(const QString& dom);
  std::optional<VaultRow> selected_or_warn();
  void select_row(const VaultRow& row);

  server::Engine& engine_;
  ToastManager& toasts_;
  QSettings& settings_;
  VaultView& vault_view_;
  VaultModel* model_ = nullptr;
  VaultSortProxy* proxy_ = nullptr;
  QTreeView* view_ = nullptr;
  VaultSearchBar* search_ = nullptr;
  QComboBox* sort_box_ = nullptr;
  QLabel* hint_ = nullptr;
  QPushButton* cancel_ = nullptr;
  QPushButton* reveal_ = nullptr;
  QPushButton* edit_ = nullptr;
  QPushButton* remove_ = nullptr;
  Mode action_mode_ = Mode::none;
};

}  // namespace desktop
