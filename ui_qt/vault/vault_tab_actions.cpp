// What a click or a key on a Vault row does: log in, reveal, edit, remove; and adding a site.
#include <QMessageBox>

#include "corvane/sites/domain.hpp"
#include "server/engine/engine.hpp"
#include "server/login/site_identity.hpp"
#include "ui_qt/app/toast_manager.hpp"
#include "ui_qt/app/vault_change.hpp"
#include "ui_qt/core/changes/secret_text.hpp"
#include "ui_qt/core/changes/vault_mutators.hpp"
#include "ui_qt/dialogs/add_site_dialog.hpp"
#include "ui_qt/dialogs/edit_entry_dialog.hpp"
#include "ui_qt/dialogs/reveal_credentials_dialog.hpp"
#include "ui_qt/vault/vault_model.hpp"
#include "ui_qt/vault/vault_rows.hpp"
#include "ui_qt/vault/vault_tab.hpp"
#include "ui_qt/vault/vault_view.hpp"

namespace desktop {
namespace {

// Absent keys and values that are not strings both read as empty, so a number stored under
// "username" gives an empty name instead of an exception.
QString member(const corvane::Json& entry, const char* key) {
  const auto value = entry.find(key);
  return value != entry.end() && value->is_string()
             ? QString::fromStdString(value->get<std::string>())
             : QString();
}

void entry_not_found(QWidget* parent) {
  QMessageBox::critical(parent, QStringLiteral("Talvane"), QStringLiteral("Entry not found."));
}

// Copies both texts out of the index, so the row stays usable after a dialog or a reload has
// replaced the model's items. The user name is needed too, since one site can have several logins.
VaultRow row_at(const QModelIndex& index) {
  return VaultRow{index.data(VaultModel::ROLE_DOMAIN).toString(),
                  index.data(VaultModel::ROLE_USERNAME).toString()};
}

// Tells the user how many logins the removal takes with it: 1 gives "1 saved login", while 3 gives
// "3 saved logins", as does any other count, 0 included.
QString removal_question(const QString& dom, std::size_t logins) {
  const QString question = QStringLiteral("Remove all saved data for %1?").arg(dom);
  if (logins == 1) return question + QStringLiteral("\n\nThis removes 1 saved login.");
  return question + QStringLiteral("\n\nThis removes %1 saved logins.").arg(logins);
}

}  // namespace

// Returns false, after an error toast, when the engine throws; the use is then not recorded, so a
// failed start does not move the site up in a list sorted by use.
bool VaultTab::start_login(const QString& dom) {
  try {
    engine_.trigger_login(dom.toStdString());
  } catch (const std::exception&) {
    toasts_.push(QStringLiteral("Failed to trigger login."), ToastKind::error);
    return false;
  }
  _touch_used(dom);
  return true;
}

void VaultTab::_on_vault_row_clicked(const QModelIndex& index) {
  if (!index.isValid()) return;
  const VaultRow row = row_at(index);
  if (row.domain.isEmpty()) return;
  // Kept in a local because the mode is reset below before it is acted on.
  const Mode mode = action_mode_;
  if (mode == Mode::none) {
    toasts_.push(QStringLiteral("Opening %1…").arg(row.domain), ToastKind::info);
    start_login(row.domain);
    keep_list_focus();
    return;
  }
  // Disarming comes before the action, so the mode is off on every way out, be it a cancelled
  // dialog or an entry that is gone.
  _set_action_mode(Mode::none);  // one click performs one action
  if (mode == Mode::reveal) {
    _do_reveal(row);
  } else if (mode == Mode::edit) {
    _do_edit(row);
  } else {
    // Only Mode::remove is left here, so a new mode needs its own branch above. The user name is
    // dropped because removal covers the whole site, not one login.
    remove_site(row.domain);
  }
}

void VaultTab::_do_reveal(const VaultRow& row) {
  const std::optional<corvane::Json> entry = entry_for_row(engine_, row);
  if (!entry) {
    entry_not_found(this);
    keep_list_focus();
    return;
  }
  QString password = member(*entry, "password");
  {
    // The inner block destroys the dialog before the password is wiped, so the text stays whole
    // for as long as the dialog exists.
    RevealCredentialsDialog dialog(row.domain, member(*entry, "username"), password, toasts_,
                                   window());
    dialog.exec();
  }
  wipe_qstring(password);
  keep_list_focus();
}

void VaultTab::_do_edit(const VaultRow& row) {
  const std::optional<corvane::Json> entry = entry_for_row(engine_, row);
  if (!entry) {
    entry_not_found(this);
    keep_list_focus();
    return;
  }
  // A blank or all-space display name counts as none, and the dialog then shows the domain in its
  // place.
  const QString display = member(*entry, "display_name").trimmed();
  QString current_password = member(*entry, "password");
  EditEntryDialog dialog(row.domain, display.isEmpty() ? row.domain : display,
                         member(*entry, "username"), current_password, window());
  // The dialog has been given the password by now, so this copy is wiped before exec() instead of
  // lasting while the user types.
  wipe_qstring(current_password);
  const bool accepted = dialog.exec() == QDialog::Accepted;
  if (accepted) {
    EditEntryDialog::Values values = dialog.new_values();
    // Both user names are passed, the row's as it was when clicked and the one from the dialog,
    // which may differ. The new password is moved out, so `values` must not be read for it
    // afterwards. The list is refilled only when the change is reported as made.
    if (change_vault_and_tell(
            engine_, toasts_, "qt-edit-entry",
            edit_entry_mutator(row.domain.toStdString(), row.username.toStdString(),
                               values.display_name.toStdString(), values.username.toStdString(),
                               std::move(values.new_password)),
            QStringLiteral("Saved."), QStringLiteral("Failed to save."))) {
      _reload_vault();
    }
  }
  keep_list_focus();
}

void VaultTab::remove_site(const QString& dom) {
  const auto answer = QMessageBox::question(this, QStringLiteral("Remove site"),
                                            removal_question(dom, logins_of_site(engine_, dom)));
  // The order of the two conditions matters: the vault is changed only after a Yes, and the reload
  // follows only a change that went through.
  if (answer == QMessageBox::Yes &&
      change_vault_and_tell(
          engine_, toasts_, "qt-delete-domain", remove_domain_mutator(dom.toStdString()),
          QStringLiteral("Removed %1.").arg(dom), QStringLiteral("Failed to remove site."))) {
    _reload_vault();
    // Removing a site can affect what other tabs show; the mark is delivered on the next turn of
    // the event loop, after this method's own reload.
    vault_view_.mark_changed(VaultPart::collections);
  }
  keep_list_focus();
}

void VaultTab::_add_site() {
  AddSiteDialog dialog(window());
  if (dialog.exec() != QDialog::Accepted) return;
  AddSiteDialog::Values values = dialog.result_values();
  // An empty result means that no site could be made from the text; the user is warned and nothing
  // reaches the engine.
  const std::string dom = corvane::login_site(values.site.toStdString());
  if (dom.empty()) {
    QMessageBox::warning(this, QStringLiteral("Talvane"),
                         QStringLiteral("Could not derive a valid domain."));
    return;
  }
  std::string login_url = values.login_url.toStdString();
  try {
    // When this throws, the assignment does not happen, so login_url keeps the text from the
    // dialog and the login is still saved.
    login_url = server::ensure_http_url(login_url, dom);
  } catch (const std::exception&) {
    // The trimmed text stands.
  }
  // `dom` is copied into the mutator, not moved, because the success text in the same call still
  // reads it. The password and the URL have no later reader and are moved.
  if (change_vault_and_tell(engine_, toasts_, "qt-add-site",
                            save_login_mutator({dom, values.username.toStdString(),
                                                std::move(values.password), std::move(login_url)},
                                               /*fills_blank_display_name=*/false),
                            QStringLiteral("Saved for %1.").arg(QString::fromStdString(dom)),
                            QStringLiteral("Failed to save site."))) {
    _reload_vault();
  }
}

// The toast is pushed here, so callers only have to skip their action when the result is empty.
std::optional<VaultRow> VaultTab::selected_or_warn() {
  std::optional<VaultRow> row = selected_row();
  if (!row) toasts_.push(QStringLiteral("Select a site first."), ToastKind::warn);
  return row;
}

void VaultTab::_login_selected() {
  if (const auto row = selected_or_warn()) start_login(row->domain);
}

void VaultTab::_remove_selected() {
  if (const auto row = selected_or_warn()) remove_site(row->domain);
}

}  // namespace desktop
