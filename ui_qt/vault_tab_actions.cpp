// What a click or a key on a Vault row does: log in, reveal, edit, remove; and adding a site.
#include <QMessageBox>
#include <QTimer>

#include "corvane/domain.hpp"
#include "server/engine.hpp"
#include "server/site_identity.hpp"
#include "ui_qt/add_site_dialog.hpp"
#include "ui_qt/edit_entry_dialog.hpp"
#include "ui_qt/reveal_credentials_dialog.hpp"
#include "ui_qt/secret_text.hpp"
#include "ui_qt/toast_manager.hpp"
#include "ui_qt/vault_model.hpp"
#include "ui_qt/vault_mutators.hpp"
#include "ui_qt/vault_rows.hpp"
#include "ui_qt/vault_tab.hpp"

namespace desktop {
namespace {

// Last argument of each mutate_vault call here. A success toast and a reload follow straight after
// those calls, so the change must be made, or have thrown, by the time they return.
constexpr bool WAIT = true;

// Checks the type before reading, because get<std::string>() throws on a value that is not a
// string; such a value reads as empty, like a missing one.
QString member(const corvane::Json& entry, const char* key) {
  const auto value = entry.find(key);
  return value != entry.end() && value->is_string()
             ? QString::fromStdString(value->get<std::string>())
             : QString();
}

void entry_not_found(QWidget* parent) {
  QMessageBox::critical(parent, QStringLiteral("Talvane"), QStringLiteral("Entry not found."));
}

}  // namespace

// The result tells the click handler whether to drop the selection. The use is recorded only after
// the engine took the request without throwing.
bool VaultTab::start_login(const QString& dom) {
  try {
    engine_.trigger_login(dom.toStdString());
  } catch (const std::exception&) {
    toasts_.push(QStringLiteral("Failed to trigger login."), QStringLiteral("error"));
    return false;
  }
  _touch_used(dom);
  return true;
}

void VaultTab::_on_vault_row_clicked(const QModelIndex& index) {
  if (!index.isValid()) return;
  const QString dom = index.data(VaultModel::ROLE_DOMAIN).toString();
  if (dom.isEmpty()) return;
  // Copied first, because the reset below clears action_mode_ before the branches look at it.
  const QString mode = action_mode_;
  if (mode.isEmpty()) {
    toasts_.push(QStringLiteral("Opening %1…").arg(dom), QStringLiteral("info"));
    // The selection is cleared only when the login started; after a failure the row stays
    // selected, so that the user can try again.
    if (start_login(dom)) _clear_vault_sel_soon();
    return;
  }
  // Reset before the dialogs open, so cancelling one does not leave the mode armed for the next
  // click.
  _set_action_mode({});  // one click performs one action
  if (mode == QStringLiteral("reveal")) {
    _do_reveal(dom);
  } else if (mode == QStringLiteral("edit")) {
    _do_edit(dom);
  } else {
    // Every mode text other than "reveal" and "edit" ends up here, so a new mode needs its own
    // branch above or its click will ask to remove the site.
    remove_site(dom);
  }
}

void VaultTab::_do_reveal(const QString& dom) {
  const std::optional<corvane::Json> entry = _entry_for_domain(engine_, dom);
  if (!entry) {
    entry_not_found(this);
    _clear_vault_sel_soon();
    return;
  }
  // Held in a local that is not const, so that it can be wiped once the dialog is gone; the block
  // below ends the dialog's life before that.
  QString password = member(*entry, "password");
  {
    RevealCredentialsDialog dialog(dom, member(*entry, "username"), password, toasts_, window());
    dialog.exec();
  }
  wipe_qstring(password);
  _clear_vault_sel_soon();
}

void VaultTab::_do_edit(const QString& dom) {
  const std::optional<corvane::Json> entry = _entry_for_domain(engine_, dom);
  if (!entry) {
    entry_not_found(this);
    _clear_vault_sel_soon();
    return;
  }
  // Trimmed first, so a name of spaces alone also falls back to the domain.
  const QString display = member(*entry, "display_name").trimmed();
  EditEntryDialog dialog(dom, display.isEmpty() ? dom : display, member(*entry, "username"),
                         member(*entry, "password"), window());
  if (dialog.exec() != QDialog::Accepted) {
    _clear_vault_sel_soon();
    return;
  }
  EditEntryDialog::Values values = dialog.new_values();
  try {
    // The entry is looked up again by domain inside the mutator, not taken from the copy read
    // above. The password is moved, so `values` no longer holds it after this call.
    engine_.mutate_vault("qt-edit-entry",
                         edit_entry_mutator(dom.toStdString(), values.display_name.toStdString(),
                                            values.username.toStdString(),
                                            std::move(values.new_password)),
                         WAIT);
    toasts_.push(QStringLiteral("Saved."), QStringLiteral("success"));
    _reload_vault();
  } catch (const std::exception&) {
    toasts_.push(QStringLiteral("Failed to save."), QStringLiteral("error"));
  }
  _clear_vault_sel_soon();
}

void VaultTab::remove_site(const QString& dom) {
  const auto answer = QMessageBox::question(this, QStringLiteral("Remove site"),
                                            QStringLiteral("Remove all saved data for %1?").arg(dom));
  // Any answer but Yes, closing the box included, leaves the vault as it is.
  if (answer != QMessageBox::Yes) {
    _clear_vault_sel_soon();
    return;
  }
  try {
    // A throw skips the success toast and both reloads, so the views go on showing the site that
    // is still saved.
    engine_.mutate_vault("qt-delete-domain", remove_domain_mutator(dom.toStdString()), WAIT);
  } catch (const std::exception&) {
    toasts_.push(QStringLiteral("Failed to remove site."), QStringLiteral("error"));
    return;
  }
  toasts_.push(QStringLiteral("Removed %1.").arg(dom), QStringLiteral("success"));
  _reload_vault();
  // An optional hook: it is tested first, because calling an empty std::function would throw.
  if (reload_collections) reload_collections();
  _clear_vault_sel_soon();
}

void VaultTab::_add_site() {
  AddSiteDialog dialog(window());
  if (dialog.exec() != QDialog::Accepted) return;
  AddSiteDialog::Values values = dialog.result_values();
  std::string dom;
  try {
    dom = corvane::etld1(values.site.toStdString());
  } catch (const std::exception&) {
    // Text that etld1 rejects by throwing is handled like text without a domain, so both meet the
    // one warning below.
    dom.clear();
  }
  // A public suffix alone (".co.uk") names no site that a login could belong to.
  if (dom.empty() || dom.front() == '.') {
    QMessageBox::warning(this, QStringLiteral("Talvane"),
                         QStringLiteral("Could not derive a valid domain."));
    return;
  }
  std::string login_url = values.login_url.toStdString();
  try {
    // A throw leaves login_url unassigned, with the text from the dialog, and saving goes on.
    login_url = server::ensure_http_url(login_url, dom);
  } catch (const std::exception&) {
    // The trimmed text stands.
  }
  try {
    // `dom` is passed as a copy because the success toast still needs it; the password is moved,
    // having no further use here.
    engine_.mutate_vault("qt-add-site",
                         add_site_mutator(dom, values.username.toStdString(),
                                          std::move(values.password), login_url),
                         WAIT);
    toasts_.push(QStringLiteral("Saved for %1.").arg(QString::fromStdString(dom)),
                 QStringLiteral("success"));
    _reload_vault();
  } catch (const std::exception&) {
    toasts_.push(QStringLiteral("Failed to save site."), QStringLiteral("error"));
  }
}

// Warns by itself when no row is selected, so the two callers below simply do nothing on an empty
// result.
std::optional<QString> VaultTab::selected_or_warn() {
  std::optional<QString> dom = _selected_domain();
  if (!dom) toasts_.push(QStringLiteral("Select a site first."), QStringLiteral("warn"));
  return dom;
}

void VaultTab::_login_selected() {
  if (const auto dom = selected_or_warn()) start_login(*dom);
}

// Goes through the same question as a click in remove mode, so the key or button cannot remove a
// site without a Yes.
void VaultTab::_remove_selected() {
  if (const auto dom = selected_or_warn()) remove_site(*dom);
}

}  // namespace desktop
