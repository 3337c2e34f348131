/*
 * Puts the Vault page together: the search bar above the list, and a rail with the sort box and
 * the action buttons beside it. Rows run from the engine through snapshot_vault_rows into the
 * model, then through the sorting proxy to the view. VaultView's signals trigger reloads and
 * re-sorting, and in return the tab reports the selected site to it. The action mode, set by the
 * rail, drives the hint and the state of the buttons, while the list's keys act at once on the
 * selected row. The sort choice is kept in the settings.
 */
#include "ui_qt/vault/vault_tab.hpp"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSettings>
#include <QTreeView>
#include <QVBoxLayout>

#include "ui_qt/vault/vault_bubble_delegate.hpp"
#include "ui_qt/vault/vault_model.hpp"
#include "ui_qt/vault/vault_rows.hpp"
#include "ui_qt/vault/vault_search_bar.hpp"
#include "ui_qt/vault/vault_sort_proxy.hpp"
#include "ui_qt/vault/vault_view.hpp"
#include "ui_qt/widgets/rail_widgets.hpp"

namespace desktop {
namespace {

QString hint_for(VaultTab::Mode mode) {
  switch (mode) {
    case VaultTab::Mode::reveal:
      return QStringLiteral("Reveal mode: click a site to reveal.");
    case VaultTab::Mode::edit:
      return QStringLiteral("Edit mode: click a site to edit.");
    case VaultTab::Mode::remove:
      return QStringLiteral("Remove mode: click a site to remove.");
    case VaultTab::Mode::none:
      break;
  }
  return {};
}

}  // namespace

VaultTab::VaultTab(server::Engine& engine, ToastManager& toasts, QSettings& settings,
                   VaultView& vault_view, QWidget* parent)
    : QWidget(parent),
      engine_(engine),
      toasts_(toasts),
      settings_(settings),
      vault_view_(vault_view) {
  setObjectName("VaultTab");
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(8, 8, 8, 8);
  layout->setSpacing(8);
  // The order matters: build_search puts the list after the field in the tab order and so needs
  // the view to exist, and build_rail creates the sort box used below.
  build_view();
  build_search();
  auto* list_column = new QVBoxLayout;
  list_column->setContentsMargins(0, 0, 0, 0);
  list_column->setSpacing(6);
  list_column->addWidget(search_);
  list_column->addWidget(view_, 1);
  layout->addLayout(list_column, 1);
  auto* rail_column = new QVBoxLayout;
  rail_column->setContentsMargins(0, 0, 0, 0);
  rail_column->setSpacing(10);
  rail_column->addWidget(build_rail());
  layout->addLayout(rail_column, 0);

  // Connected before the saved mode is selected, so that selecting "Last used" applies it.
  connect(sort_box_, &QComboBox::currentIndexChanged, this, &VaultTab::_on_sort_changed);
  const QString saved = settings_.value("vault_sort_mode", "alpha").toString().trimmed().toLower();
  // Index 0 is already current once the box has items, so choosing it emits nothing and the proxy
  // stays on its A–Z default. Index 1 is a change and runs _on_sort_changed.
  sort_box_->setCurrentIndex(saved == "used" || saved == "last_used" ? 1 : 0);
  follow_vault_view();
}

void VaultTab::follow_vault_view() {
  connect(&vault_view_, &VaultView::changed, this, [this](VaultParts parts) {
    if (parts.testFlag(VaultPart::logins)) _reload_vault();
  });
  connect(&vault_view_, &VaultView::used, this, [this] {
    // A new use moves rows only when sorting by use; the A–Z order does not depend on it.
    if (proxy_->mode() == QStringLiteral("used")) proxy_->invalidate();
  });
  // The selection model is created by setModel, so this must follow build_view; giving the view
  // another model later would leave this connection on the old selection model.
  connect(view_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          &VaultTab::tell_current_site);
}

void VaultTab::tell_current_site() {
  vault_view_.set_current_site(_selected_domain());
}

void VaultTab::build_view() {
  model_ = new VaultModel(this);
  proxy_ = new VaultSortProxy(*model_, vault_view_.last_used(), this);
  view_ = new QTreeView(this);
  view_->setObjectName("VaultList");
  view_->setAccessibleName(QStringLiteral("Saved sites"));
  view_->setModel(proxy_);
  view_->setSortingEnabled(true);
  view_->header()->setSortIndicatorShown(true);
  // Connected after sorting is enabled, because enabling it sorts at once by the header's own
  // indicator, and that must not overwrite the saved order.
  connect(view_->header(), &QHeaderView::sortIndicatorChanged, this,
          &VaultTab::_on_vault_sort_changed);
  view_->header()->setSectionResizeMode(VaultModel::COL_MAIN, QHeaderView::Stretch);
  view_->header()->setStretchLastSection(true);
  // Though hidden, the header still holds the sort column and order and signals their changes.
  view_->header()->hide();
  view_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  view_->setIndentation(0);
  view_->setRootIsDecorated(false);
  // Lets the view measure one row instead of thousands; it holds because the delegate gives every
  // row the same height.
  view_->setUniformRowHeights(true);
  view_->setItemsExpandable(false);
  view_->setExpandsOnDoubleClick(false);
  view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  view_->setSelectionBehavior(QAbstractItemView::SelectRows);
  view_->setSelectionMode(QAbstractItemView::SingleSelection);
  view_->setMouseTracking(true);
  view_->setAlternatingRowColors(false);
  // The view does not take ownership of a delegate, so it is made the delegate's parent to have it
  // deleted.
  view_->setItemDelegate(new VaultBubbleDelegate(view_));
  view_->setStyleSheet(
      QStringLiteral("QTreeView { background: transparent; border: none; outline: none; }"
                     "QTreeView::item { background: transparent; border: none; }"));
  connect(view_, &QTreeView::clicked, this, &VaultTab::_on_vault_row_clicked);
  view_->installEventFilter(this);
}

void VaultTab::build_search() {
  search_ = new VaultSearchBar(this);
  search_->back_to_list = [this] { enter_list(); };
  search_->login_first = [this] { login_first_shown(); };
  connect(search_, &VaultSearchBar::search_changed, this, &VaultTab::on_search_changed);
  setTabOrder(&search_->field(), view_);
}

void VaultTab::on_search_changed(const QString& text) {
  // The filter must be applied first, since the count is read from the proxy's remaining rows.
  proxy_->set_search(text);
  update_search_count();
}

void VaultTab::update_search_count() {
  search_->show_count(proxy_->rowCount(), model_->rowCount());
}

void VaultTab::focus_search() {
  search_->field().setFocus(Qt::ShortcutFocusReason);
  // With the old text selected, typing replaces it.
  search_->field().selectAll();
}

void VaultTab::enter_list() {
  // A current row that is still shown is kept; otherwise the first row becomes current so that the
  // arrow keys have a starting point. With no rows, only the focus moves.
  if (!view_->currentIndex().isValid() && proxy_->rowCount() > 0) {
    view_->setCurrentIndex(proxy_->index(0, VaultModel::COL_MAIN));
  }
  keep_list_focus();
}

void VaultTab::login_first_shown() {
  // Enter on a search without hits does nothing.
  if (proxy_->rowCount() == 0) return;
  const QModelIndex first = proxy_->index(0, VaultModel::COL_MAIN);
  // Making the row current also selects it, so a changed selection is reported through
  // tell_current_site before the login starts.
  view_->setCurrentIndex(first);
  start_login(first.data(VaultModel::ROLE_DOMAIN).toString());
}

QWidget* VaultTab::build_rail() {
  const Rail made = make_rail(RAIL_WIDTH, this);
  QFrame* rail = made.card;
  QVBoxLayout* layout = made.layout;
  hint_ = made.hint;
  cancel_ = made.cancel;
  cancel_->hide();
  connect(cancel_, &QPushButton::clicked, this, [this] { _set_action_mode(Mode::none); });

  auto* sort_row = new QHBoxLayout;
  auto* sort_label = new QLabel(QStringLiteral("Sort by:"), rail);
  sort_box_ = new QComboBox(rail);
  // The item data is the text stored in the settings and given to the proxy. The constructor picks
  // items by position, so "Last used" must stay at index 1.
  sort_box_->addItem(QStringLiteral("Domain (A–Z)"), QStringLiteral("alpha"));
  sort_box_->addItem(QStringLiteral("Last used"), QStringLiteral("used"));
  sort_box_->setObjectName("VaultSort");
  sort_box_->setAccessibleName(QStringLiteral("Sort by"));
  sort_label->setBuddy(sort_box_);
  sort_row->addWidget(sort_label);
  sort_row->addWidget(sort_box_, 1);
  layout->addLayout(sort_row);

  reveal_ = rail_button(QStringLiteral("Show My Password"), "ShowPasswordButton", rail);
  edit_ = rail_button(QStringLiteral("Edit"), "EditButton", rail);
  remove_ = rail_button(QStringLiteral("Remove site"), "RemoveSiteButton", rail);
  // These buttons only set a mode; none of them acts on a login by itself.
  connect(reveal_, &QPushButton::clicked, this, [this] { _set_action_mode(Mode::reveal); });
  connect(edit_, &QPushButton::clicked, this, [this] { _set_action_mode(Mode::edit); });
  connect(remove_, &QPushButton::clicked, this, [this] { _set_action_mode(Mode::remove); });
  for (QPushButton* button : {reveal_, edit_, remove_}) layout->addWidget(button);

  layout->addWidget(rail_separator(rail));
  QPushButton* add = rail_button(QStringLiteral("Add site"), "AddSiteButton", rail);
  connect(add, &QPushButton::clicked, this, &VaultTab::_add_site);
  layout->addWidget(add);
  layout->addStretch(1);

  return made.scroll;
}

void VaultTab::_reload_vault() {
  // The sorting proxy puts the new rows in order as they go in: sorting them again at once would
  // double the cost of a reload.
  const std::optional<VaultRow> selected = selected_row();
  // The selection was saved as texts because reloading removes every row and thereby invalidates
  // all indexes.
  model_->reload(snapshot_vault_rows(engine_));
  const int column = settings_.value("vault_sort_col", VaultModel::COL_MAIN).toInt();
  const int order = settings_.value("vault_sort_order", 0).toInt();
  // Only a stored 1 means descending; a missing or unreadable value becomes 0, ascending.
  view_->sortByColumn(column, order == 1 ? Qt::DescendingOrder : Qt::AscendingOrder);
  // If the login is gone or hidden by the search, no match is found and nothing is selected again.
  if (selected) select_row(*selected);
  // A reset model clears its selection without a word; the view hears what is selected now.
  tell_current_site();
  update_search_count();
}

std::optional<VaultRow> VaultTab::selected_row() const {
  const QModelIndexList selected = view_->selectionModel()->selectedRows(VaultModel::COL_MAIN);
  if (selected.isEmpty()) return std::nullopt;
  // The search text stays empty, which does no harm: VaultRow compares only domain and user name.
  return VaultRow{selected.first().data(VaultModel::ROLE_DOMAIN).toString(),
                  selected.first().data(VaultModel::ROLE_USERNAME).toString()};
}

std::optional<QString> VaultTab::_selected_domain() const {
  if (auto row = selected_row()) return std::move(row->domain);
  return std::nullopt;
}

void VaultTab::select_row(const VaultRow& row) {
  // -1 asks for all matches, as one site may have several logins: with "ann" and "bob" on the same
  // domain, both rows are found and the user name decides. MatchFixedString alone would ignore
  // case.
  const QModelIndexList found =
      proxy_->match(proxy_->index(0, VaultModel::COL_MAIN), VaultModel::ROLE_DOMAIN, row.domain, -1,
                    Qt::MatchFixedString | Qt::MatchCaseSensitive);
  for (const QModelIndex& index : found) {
    if (index.data(VaultModel::ROLE_USERNAME).toString() == row.username) {
      view_->setCurrentIndex(index);
      return;
    }
  }
}

void VaultTab::_on_sort_changed(int index) {
  const QString mode = sort_box_->itemData(index).toString();
  // An index without data, such as -1, gives an empty mode, saved as "alpha" and treated as A–Z by
  // the proxy.
  settings_.setValue("vault_sort_mode", mode.isEmpty() ? QStringLiteral("alpha") : mode);
  proxy_->set_mode(mode);
  // Back to ascending, because a descending order left from before would turn "Last used" into
  // oldest first.
  view_->sortByColumn(VaultModel::COL_MAIN, Qt::AscendingOrder);
}

void VaultTab::_on_vault_sort_changed(int column, Qt::SortOrder order) {
  settings_.setValue("vault_sort_col", column);
  // Stored as the 0 or 1 that _reload_vault reads back to restore the order.
  settings_.setValue("vault_sort_order", order == Qt::DescendingOrder ? 1 : 0);
  settings_.sync();
}

void VaultTab::_touch_used(const QString& dom) {
  vault_view_.mark_used(dom);
}

// Keeps the hint, the Cancel button and the three action buttons in step with the mode. The action
// buttons are disabled while a mode is active, so the rail leads from one mode to another only
// through Cancel or the end of the action.
void VaultTab::_set_action_mode(Mode mode) {
  action_mode_ = mode;
  hint_->setText(hint_for(action_mode_));
  const bool active = action_mode_ != Mode::none;
  cancel_->setVisible(active);
  for (QPushButton* button : {reveal_, edit_, remove_}) button->setEnabled(!active);
}

void VaultTab::_clear_modes() {
  _set_action_mode(Mode::none);
}

void VaultTab::keep_list_focus() {
  view_->setFocus(Qt::OtherFocusReason);
}

bool VaultTab::eventFilter(QObject* watched, QEvent* event) {
  // Only key presses on the list are handled here. Returning true below keeps a key from the tree
  // view, whose type-ahead search would otherwise take R and E as the start of a name.
  if (watched != view_ || event->type() != QEvent::KeyPress)
    return QWidget::eventFilter(watched, event);
  switch (static_cast<QKeyEvent*>(event)->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      _login_selected();
      return true;
    case Qt::Key_R:
      // Works on the selected row whatever mode is active; without a row the key is still
      // consumed.
      if (const auto row = selected_or_warn()) {
        hint_->setText(QStringLiteral("Reveal mode: click Reveal again to proceed."));
        _do_reveal(*row);
        // Restored from the mode rather than cleared: R pressed during remove mode brings the
        // remove hint back, unless the action changed the mode.
        hint_->setText(hint_for(action_mode_));  // the key's action is over
      }
      return true;
    case Qt::Key_E:
      if (const auto row = selected_or_warn()) {
        hint_->setText(QStringLiteral("Edit mode: click Edit again to proceed."));
        _do_edit(*row);
        // As with R, the hint returns to that of the current mode once the edit call is done.
        hint_->setText(hint_for(action_mode_));
      }
      return true;
    case Qt::Key_Delete:
      _remove_selected();
      return true;
    default:
      return QWidget::eventFilter(watched, event);
  }
}

}  // namespace desktop
