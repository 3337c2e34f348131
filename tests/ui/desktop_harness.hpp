#pragma once

#include <QAbstractItemModel>
#include <QLabel>
#include <QSettings>
#include <QStringList>
#include <QTreeView>

#include "support/desktop_host.hpp"
#include "ui/named_child.hpp"
#include "ui_qt/app/main_window.hpp"
#include "ui_qt/app/toast_manager.hpp"
#include "ui_qt/settings/settings_tab.hpp"
#include "ui_qt/vault/vault_model.hpp"
#include "ui_qt/vault/vault_tab.hpp"
#include "ui_qt/vault/vault_view.hpp"

namespace test_support {

// The parts of the main window that the tests reach, found by their names.
inline desktop::ToastManager& toasts_of(desktop::MainWindow& window) {
  return child<desktop::ToastManager>(window, "Toasts");
}
inline desktop::VaultView& vault_view_of(desktop::MainWindow& window) {
  return child<desktop::VaultView>(window, "VaultView");
}
inline desktop::VaultTab& vault_tab_of(desktop::MainWindow& window) {
  return child<desktop::VaultTab>(window, "VaultTab");
}
inline QTreeView& vault_list_of(desktop::MainWindow& window) {
  return child<QTreeView>(window, "VaultList");
}

// The messages of the toasts the window shows now, oldest first.
inline QStringList toast_messages(desktop::MainWindow& window) {
  QStringList messages;
  for (const desktop::Toast* toast : toasts_of(window).toasts()) messages << toast->message();
  return messages;
}

// The domains of the rows the Vault list shows, top to bottom.
inline QStringList vault_list_domains(desktop::MainWindow& window) {
  const QAbstractItemModel& rows = *vault_list_of(window).model();
  QStringList domains;
  for (int row = 0; row < rows.rowCount(); ++row) {
    domains << rows.index(row, 0).data(desktop::VaultModel::ROLE_DOMAIN).toString();
  }
  return domains;
}

// The font size the Settings tab shows, in the hint of its font size row.
inline QString font_size_shown(const desktop::SettingsTab& tab) {
  return child<QLabel>(child<QWidget>(tab, "FontSizeRow"), "RowHint").text();
}

// What the UI settings store holds under `key`: the window's store, which every QSettings of the
// process over the same file shares.
inline QVariant ui_setting(const QString& key) {
  const QSettings settings(QStringLiteral("Talvane"), QStringLiteral("TalvaneUI"));
  return settings.value(key);
}

}  // namespace test_support
