// What a click, the remove mark or a rail button does in the Collections tab: open a site,
// rename or delete a collection, create one, file a site under one, take a site out of one.
#include <QDateTime>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>
#include <optional>

#include "server/engine/engine.hpp"
#include "server/vault/collections.hpp"
#include "ui_qt/app/toast_manager.hpp"
#include "ui_qt/app/vault_change.hpp"
#include "ui_qt/browser/site_opener.hpp"
#include "ui_qt/collections/collection_row_text.hpp"
#include "ui_qt/collections/collections_tab.hpp"
#include "ui_qt/collections/collections_tree.hpp"
#include "ui_qt/dialogs/add_to_collection_dialog.hpp"
#include "ui_qt/vault/vault_view.hpp"
#include "ui_qt/widgets/comfy_lineedit.hpp"

namespace desktop {
namespace {

// A line of text from the user; none when cancelled.
std::optional<QString> ask_text(QWidget* parent, const QString& title, const QString& label,
                                const QString& text = {}) {
  QInputDialog dialog(parent);
  dialog.setWindowTitle(title);
  dialog.setLabelText(label);
  dialog.setTextValue(text);  // also creates the line edit
  if (auto* field = dialog.findChild<QLineEdit*>()) {
    field->setAccessibleName(label.chopped(1));  // the label without its colon
    _comfy_lineedit(*field);
  }
  // None means cancelled, while an accepted blank line comes back as an empty string. _col_new
  // tells the two apart; rename_collection treats them alike.
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.textValue();
}

bool confirmed(QWidget* parent, const QString& title, const QString& text) {
  // Closing the box without an answer is not Yes, so it counts as a refusal.
  return QMessageBox::question(parent, title, text) == QMessageBox::Yes;
}

}  // namespace

void CollectionsTab::_on_col_tree_clicked(const QModelIndex& /*index*/) {
  QTreeWidgetItem* row = tree_->currentItem();
  // The current row may be missing, for instance once _clear_col_sel has reset it.
  if (row == nullptr) return;
  const QString tag = row_tag(*row);
  if (action_mode_ != Mode::none) {
    if (is_collection_tag(tag)) {
      act_on_collection(*row);
    } else {
      // The mode stays armed after a click on a site, so the next click on a collection still
      // acts.
      toasts_.push(QStringLiteral("Click a collection name (not a site)."), ToastKind::warn);
    }
    return;
  }
  if (is_collection_tag(tag)) {
    // Clearing the selection afterwards leaves no bubble highlighted by a click that only opened
    // or closed a row.
    row->setExpanded(!row->isExpanded());
    _clear_col_sel_soon();
  } else if (is_site_tag(tag)) {
    open_site(tag_value(tag));
  }
}

void CollectionsTab::open_site(const QString& dom) {
  toasts_.push(QStringLiteral("Opening %1…").arg(dom), ToastKind::info);
  bool opened = false;
  try {
    // If this throws, `opened` keeps its false and the failure message follows.
    opened = opener_._open_domain_in_chrome(dom.toStdString());
  } catch (const std::exception&) {
    // Reported below like any other failure to open.
  }
  if (opened) {
    // Only a successful opening counts as a use of the site.
    vault_view_.mark_used(dom);
  } else {
    toasts_.push(QStringLiteral("Failed to open site."), ToastKind::error);
  }
  // Two turns later: the view finishes the click (and its selection) on the first.
  QTimer::singleShot(0, this, &CollectionsTab::_clear_col_sel_soon);
}

void CollectionsTab::act_on_collection(const QTreeWidgetItem& row) {
  // Id and name are copied out here because the actions below reload the tree, after which `row`
  // may no longer exist.
  const QString collection_id = tag_value(row_tag(row));
  const QString name = name_of_row_text(row.text(0));
  if (action_mode_ == Mode::remove) {
    // This method is reached only with a mode armed, so what is not remove is rename.
    delete_collection(collection_id, name);
  } else {
    rename_collection(collection_id, name);
  }
}

void CollectionsTab::delete_collection(const QString& collection_id, const QString& name) {
  if (!confirmed(this, QStringLiteral("Delete collection"),
                 QStringLiteral("Delete collection \"%1\"? (entries remain in vault)").arg(name))) {
    // Declining ends the mode too; otherwise the next click on a collection would ask again.
    end_mode();
    return;
  }
  // The result is not looked at: the reload below runs either way, so that the tree shows what the
  // vault really holds. The id is captured by value, so the mutator does not depend on the row.
  change_vault_and_tell(
      engine_, toasts_, "qt-col-delete",
      [id = collection_id.toStdString()](corvane::Json& vault) {
        return server::_mut_delete_collection(vault, id);
      },
      QStringLiteral("Collection deleted."), QStringLiteral("Failed to delete collection."));
  _reload_collections();
  end_mode();
}

void CollectionsTab::rename_collection(const QString& collection_id, const QString& name) {
  const std::optional<QString> answer =
      ask_text(this, QStringLiteral("Rename \"%1\"").arg(name), QStringLiteral("New name:"), name);
  // Cancelled and blank answers both become an empty name here, and both leave the collection as
  // it was without a message.
  const QString new_name = answer.value_or(QString()).trimmed();
  if (new_name.isEmpty()) {
    end_mode();
    return;
  }
  change_vault_and_tell(
      engine_, toasts_, "qt-col-rename",
      [id = collection_id.toStdString(), to = new_name.toStdString()](corvane::Json& vault) {
        return server::_mut_rename_collection(vault, id, to);
      },
      QStringLiteral("Collection renamed."), QStringLiteral("Failed to rename collection."));
  // Passing the id gives the rebuilt tree the renamed collection to focus; the id stays the same
  // while the name changes.
  _reload_collections(collection_id);
  end_mode();
}

void CollectionsTab::_col_new() {
  const std::optional<QString> answer =
      ask_text(this, QStringLiteral("New collection"), QStringLiteral("Name:"));
  // Cancelling is silent, while a blank name that was accepted gets a warning.
  if (!answer) return;
  const QString name = answer->trimmed();
  if (name.isEmpty()) {
    toasts_.push(QStringLiteral("Name cannot be empty."), ToastKind::warn);
    return;
  }
  // The creation time is read once, when the mutator is built, and travels with it. The tree is
  // reloaded only if the change succeeded.
  if (change_vault_and_tell(
          engine_, toasts_, "qt-col-create",
          [name = name.toStdString(), now = QDateTime::currentSecsSinceEpoch()](
              corvane::Json& vault) { return server::_mut_create_collection(vault, name, now); },
          QStringLiteral("Collection created."), QStringLiteral("Failed to create collection."))) {
    _reload_collections();
  }
}

void CollectionsTab::_col_add_url_to_collection() {
  // The choices come from a new reading of the vault, not from the tree's rows; the snapshot's
  // member lists are not needed here.
  AddToCollectionDialog dialog(snapshot_collections(engine_, site_names_).collections, window());
  if (const std::optional<QString> dom = vault_view_.current_site()) {
    // The site selected in the Vault list is only a starting value; what gets filed is read from
    // the dialog after it is accepted.
    dialog.website_field().setText(*dom);
  }
  if (dialog.exec() != QDialog::Accepted) return;
  const AddToCollectionDialog::Values values = dialog.values();
  // Both halves are required: a site without a collection, or the reverse, stops here before the
  // vault is touched.
  if (values.domain.isEmpty() || values.collection_id.isEmpty()) {
    toasts_.push(QStringLiteral("Select a collection and a site."), ToastKind::warn);
    return;
  }
  if (!change_vault_and_tell(
          engine_, toasts_, "qt-col-add-url",
          [dom = values.domain.toStdString(),
           id = values.collection_id.toStdString()](corvane::Json& vault) {
            return server::_mut_assign_domain_to_collection(vault, dom, id);
          },
          QStringLiteral("Added to collection."), QStringLiteral("Failed to add to collection."))) {
    return;
  }
  // Focuses both the collection and the site just filed, so that the user can see where it went.
  _reload_collections(values.collection_id, values.domain);
  // Membership is stored in the login entries themselves, so filing a site changes logins as well
  // as this tree.
  vault_view_.mark_changed(VaultPart::logins);
}

// Serves both the remove mark, which passes the row it sits on, and the Delete key, which passes
// the current index and may pass an invalid one. Each check ends the method with its own message,
// and the vault is changed only after the row, its parent and both values have passed and the user
// has agreed.
void CollectionsTab::_on_colsite_remove_clicked(const QModelIndex& idx) {
  const auto warn = [this](const QString& text) { toasts_.push(text, ToastKind::warn); };
  const auto error = [this](const QString& text) { toasts_.push(text, ToastKind::error); };
  const QTreeWidgetItem* row = idx.isValid() ? tree_->itemFromIndex(idx) : nullptr;
  // An invalid or unknown index falls back to the current row.
  if (row == nullptr) row = tree_->currentItem();
  if (row == nullptr) return warn(QStringLiteral("Select a site first."));
  if (!is_site_tag(row_tag(*row))) {
    return warn(QStringLiteral("Click the × next to a site (not a collection)."));
  }
  // Site and collection id are copied out of the rows before the question is asked, because the
  // tree could be rebuilt while the dialog is open.
  const QString dom = tag_value(row_tag(*row)).trimmed();
  if (dom.isEmpty()) return error(QStringLiteral("Bad site row."));
  // A site is named by its own row, but the collection to take it from is known only through the
  // parent row.
  const QTreeWidgetItem* parent = row->parent();
  if (parent == nullptr) return warn(QStringLiteral("Select a collection first."));
  if (!is_collection_tag(row_tag(*parent))) return error(QStringLiteral("Bad collection row."));
  const QString collection_id = tag_value(row_tag(*parent)).trimmed();
  if (collection_id.isEmpty()) return error(QStringLiteral("Bad collection id."));
  QString collection_name = name_of_row_text(parent->text(0));
  // This fallback is for the question alone; the change itself goes by the id.
  if (collection_name.isEmpty()) collection_name = QStringLiteral("collection");

  if (!confirmed(this, QStringLiteral("Remove site"),
                 QStringLiteral("Remove \"%1\" from \"%2\"?").arg(dom, collection_name))) {
    // Unlike a declined delete, this has no armed mode to end.
    return;
  }
  if (!change_vault_and_tell(
          engine_, toasts_, "qt-col-remove-domain",
          [id = collection_id.toStdString(), site = dom.toStdString()](corvane::Json& vault) {
            return server::_mut_remove_domain_from_collection(vault, id, site);
          },
          QStringLiteral("Removed from collection."),
          QStringLiteral("Failed to remove from collection."))) {
    // After a failure the tree is left as it is, with the site still in place.
    return;
  }
  // Only the collection is focused, since the site's row under it should be gone.
  _reload_collections(collection_id);
  // The removal edits the memberships held by the entries, so the shared view is told that the
  // logins changed.
  vault_view_.mark_changed(VaultPart::logins);
}

}  // namespace desktop
